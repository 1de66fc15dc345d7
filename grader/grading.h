// The grading run: one contestant's output against the reference answers.
#pragma once

#include <cstdint>
#include "textio/text_view.h"

#include "textio/input.h"
#include "textio/output.h"

constexpr char REFERENCE_FILE_NAME[] = "tamor.rez";
constexpr char CONTESTANT_FILE_NAME[] = "tamoret.out";
constexpr std::int16_t MAX_VALUES = 100;
constexpr std::int16_t POINTS_PART_A = 6;
constexpr std::int16_t POINTS_PART_B = 4;
constexpr TextView SCORE_LABEL = " punctaj final=";

// Our own code: both first lines hold more than MAX_VALUES values.
constexpr std::uint16_t CODE_TOO_MANY_VALUES = 201;

// The verdicts, as the run records the one it reached.
enum class Verdict : std::uint8_t {
    none, // no verdict reached
    no_file,
    empty_reference,
    bad_value,
    count_differs,
    no_part_b,
    bad_part_b,
    part_b_wrong,
    part_b_right,
};

// The part (a) result, as the run records it once its line is due.
enum class PartA : std::uint8_t { not_reached, right, wrong };

constexpr TextView VERDICT_NO_FILE = "Fisier inexistent";
constexpr TextView VERDICT_EMPTY_REFERENCE = "Fisier vid";
constexpr TextView VERDICT_BAD_VALUE = "Date insuficiente";
constexpr TextView VERDICT_COUNT_DIFFERS =
    "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a!";
constexpr TextView VERDICT_NO_PART_B = "Lipsa cerinta b!";
constexpr TextView VERDICT_BAD_PART_B = "Date incorecte in fisier!";
constexpr TextView VERDICT_PART_B_WRONG = "Cerinta b gresita!";
constexpr TextView VERDICT_PART_B_RIGHT = "Cerinta b corecta!";
// The grader's text of each verdict; empty for none.
constexpr TextView verdict_text(Verdict verdict)
{
    switch (verdict) {
    case Verdict::no_file: return VERDICT_NO_FILE;
    case Verdict::empty_reference: return VERDICT_EMPTY_REFERENCE;
    case Verdict::bad_value: return VERDICT_BAD_VALUE;
    case Verdict::count_differs: return VERDICT_COUNT_DIFFERS;
    case Verdict::no_part_b: return VERDICT_NO_PART_B;
    case Verdict::bad_part_b: return VERDICT_BAD_PART_B;
    case Verdict::part_b_wrong: return VERDICT_PART_B_WRONG;
    case Verdict::part_b_right: return VERDICT_PART_B_RIGHT;
    case Verdict::none: break;
    }
    return "";
}
constexpr TextView PART_A_RIGHT = "Cerinta a corecta!";
constexpr TextView PART_A_WRONG = "Cerinta a incorecta!";

// The place of every checked step, as the report line shows it (UUUU:PPPP).
constexpr std::uint16_t GRADER_UNIT = 0x0001;
constexpr FailingPlace PLACE_OPEN_REFERENCE{GRADER_UNIT, 0x0020};
constexpr FailingPlace PLACE_REFERENCE_EMPTY{GRADER_UNIT, 0x0040};
constexpr FailingPlace PLACE_PAIR_REFERENCE_END{GRADER_UNIT, 0x0051};
constexpr FailingPlace PLACE_PAIR_CONTESTANT_END{GRADER_UNIT, 0x0052};
constexpr FailingPlace PLACE_TOO_MANY_VALUES{GRADER_UNIT, 0x0053};
constexpr FailingPlace PLACE_PAIR_REFERENCE_VALUE{GRADER_UNIT, 0x0054};
constexpr FailingPlace PLACE_COUNT_REFERENCE{GRADER_UNIT, 0x0061};
constexpr FailingPlace PLACE_COUNT_CONTESTANT{GRADER_UNIT, 0x0062};
constexpr FailingPlace PLACE_PART_A_RIGHT_LINE{GRADER_UNIT, 0x0081};
constexpr FailingPlace PLACE_PART_A_WRONG_LINE{GRADER_UNIT, 0x0082};
constexpr FailingPlace PLACE_CONTESTANT_PART_B{GRADER_UNIT, 0x0090};
constexpr FailingPlace PLACE_REFERENCE_ANSWER{GRADER_UNIT, 0x0100};
constexpr FailingPlace PLACE_CLOSE_CONTESTANT{GRADER_UNIT, 0x0130};
constexpr FailingPlace PLACE_EMPTY_LINE{GRADER_UNIT, 0x0140};
constexpr FailingPlace PLACE_VERDICT_LINE{GRADER_UNIT, 0x0150};

struct ValueList {
    std::int32_t slot[MAX_VALUES + 1]; // slot 0 unused: values are numbered from 1
};

struct GradingState {
    TextFile reference_file;
    TextFile contestant_file;
    ValueList reference_values;
    ValueList contestant_values;
    std::int32_t reference_answer;
    std::int32_t contestant_answer;
    std::int16_t missing_count;
    std::int16_t score;
    std::int16_t pair_count;
    bool found;
    std::int16_t search_slot; // the reference slot the part (a) search is at; where it ended once done
    PartA part_a;
    Verdict verdict; // stored before the verdict line is written
};

extern RUN_LOCAL GradingState grading;

// Records the verdict, writes its line with the score and ends the run with status 0.
[[noreturn]] void finish_with_verdict(Verdict verdict, std::int16_t score);

// The whole grading run; call once, right after start_run. Never returns.
[[noreturn]] void run_grading();
