// End-to-end: the adapter called as Kilonova, infoarena and NerdArena call
// a checker they compile from its source, over the table of test cases:
// through the general adapter with the protocol's name, and through each
// judge's ready source built alone (which must speak its judge's call
// whatever it is named, as those judges name it).

#include "judge/tests/harness.h"

using namespace judge_test;

namespace {

// The answer's values against an output that holds them in part: read the
// other way round the output would earn them all.
const Case WRONG_ORDER{"output short of a value", "1 2 3\r\n7\r\n", "1 1 3\r\n7\r\n", 4,
                       "Cerinta a incorecta!0\n\nCerinta b corecta! punctaj final=4\n"};

std::vector<Case> cases()
{
    std::vector<Case> all(std::begin(CASES), std::end(CASES));
    all.push_back(WRONG_ORDER);
    return all;
}

// word: the protocol's name first (the general adapter), or nullptr (a
// build that speaks it alone).
std::vector<std::string> call(const char* word, std::vector<std::string> paths)
{
    if (word != nullptr)
        paths.insert(paths.begin(), word);
    return paths;
}

// Kilonova's two calls. Standard: input answer output; the fraction on
// standard output, all of standard error shown to the contestant. Legacy:
// output answer input; "PERCENT message" on standard output, standard
// error dropped.
enum class KilonovaCall { standard, legacy };

void check_kilonova(const char* program, const char* word, KilonovaCall kind)
{
    bool legacy = kind == KilonovaCall::legacy;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Judge judge;
        judge.use_program(program);
        Files files = lay_out(c, judge.root());
        std::vector<std::string> paths = {files.input, files.reference, files.contestant};
        if (legacy)
            std::swap(paths.front(), paths.back());
        JudgeRun run = judge.run(call(word, paths));
        ASSERT_TRUE(run.exited);
        expect_files_intact(c, judge.root());
        if (c.score < 0) {
            // Nothing Kilonova reads as a score: it shows "Invalid score"
            // (legacy: "Wrong checker output").
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.status, 0);
            expect_contains(run.err, c.lines);
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        if (legacy) {
            EXPECT_EQ(run.out, std::to_string(c.score * 10) + " " + verdict_line(c) + "\n");
            EXPECT_EQ(run.err, "");
        } else {
            const char* fraction = c.score == 10 ? "1\n" : c.score == 6 ? "0.6\n" : c.score == 4 ? "0.4\n" : "0\n";
            EXPECT_EQ(run.out, fraction);
            // The verdict line alone: never the answer file's values or the
            // jury's explanation.
            EXPECT_EQ(run.err, verdict_line(c) + "\n");
        }
    }
}

// infoarena and NerdArena: no arguments, in a folder that holds the test's
// TASK.in, TASK.ok and the contestant's TASK.out when the program wrote it.
void check_infoarena(const char* program, const char* word)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Judge judge;
        judge.use_program(program);
        fs::path box = judge.root() / "box";
        fs::create_directory(box);
        write_file(box / "tamor.in", "whatever the judge gives its tests\n");
        if (c.reference != nullptr)
            write_file(box / "tamor.ok", c.reference);
        if (c.contestant != nullptr)
            write_file(box / "tamor.out", c.contestant);
        JudgeRun run = judge.run(call(word, {}), {}, box);
        ASSERT_TRUE(run.exited);
        if (c.score < 0) {
            // A non-zero status: the task's owner is told, no score given.
            EXPECT_NE(run.status, 0);
            EXPECT_EQ(run.out, "");
            if (c.reference != nullptr)
                expect_contains(run.err, c.lines);
            else
                expect_contains(run.err, "no TASK.ok in the current folder");
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::to_string(c.score) + "\n");
        // The message: one line of 1 to 100 bytes, the verdict line.
        EXPECT_EQ(run.err, verdict_line(c) + "\n");
        EXPECT_LE(verdict_line(c).size(), 100u);
    }
}

// The task's name is the one answer file's: none, or more than one, is the
// task owner's error, and so is a call with arguments.
void check_infoarena_folder_faults(const char* program, const char* word)
{
    Judge judge;
    judge.use_program(program);
    fs::path box = judge.root() / "box";
    fs::create_directory(box);
    write_file(box / "tamor.ok", REFERENCE);
    write_file(box / "tamor.out", "3 1 2\r\n7\r\n");
    write_file(box / "other.ok", REFERENCE);
    JudgeRun two = judge.run(call(word, {}), {}, box);
    EXPECT_NE(two.status, 0);
    EXPECT_EQ(two.out, "");
    expect_contains(two.err, "more than one TASK.ok");
    fs::remove(box / "other.ok");
    JudgeRun one = judge.run(call(word, {}), {}, box);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "10\n");
    JudgeRun with_arguments = judge.run(call(word, {"tamor.in", "tamor.out", "tamor.ok"}), {}, box);
    EXPECT_NE(with_arguments.status, 0);
    EXPECT_EQ(with_arguments.out, "");
    expect_contains(with_arguments.err, "usage:");
}

} // namespace

TEST(Kilonova, GradesEveryCaseOfTheStandardCall) { check_kilonova(TAMOR_JUDGE, "kilonova", KilonovaCall::standard); }
TEST(Kilonova, GradesEveryCaseOfTheLegacyCall) { check_kilonova(TAMOR_JUDGE, "kilonova-legacy", KilonovaCall::legacy); }
TEST(Infoarena, GradesEveryCaseInTheTestsFolder) { check_infoarena(TAMOR_JUDGE, "infoarena"); }
TEST(Infoarena, TakesTheTaskFromTheOneAnswerFile) { check_infoarena_folder_faults(TAMOR_JUDGE, "infoarena"); }

#ifdef TAMOR_JUDGE_KILONOVA
// Each ready source speaks its judge's call alone, under any name.
TEST(Kilonova, TheStandardSourceGradesEveryCaseCalledWithThePathsAlone)
{
    check_kilonova(TAMOR_JUDGE_KILONOVA, nullptr, KilonovaCall::standard);
}
TEST(Kilonova, TheLegacySourceGradesEveryCaseCalledWithThePathsAlone)
{
    check_kilonova(TAMOR_JUDGE_KILONOVA_LEGACY, nullptr, KilonovaCall::legacy);
}
TEST(Infoarena, TheEvaluatorSourceGradesEveryCaseCalledWithNoArguments)
{
    check_infoarena(TAMOR_JUDGE_INFOARENA, nullptr);
    check_infoarena_folder_faults(TAMOR_JUDGE_INFOARENA, nullptr);
}
// A protocol's name is a path to a build that speaks one protocol alone.
TEST(Kilonova, TheStandardSourceTakesNoProtocolName)
{
    Judge judge;
    judge.use_program(TAMOR_JUDGE_KILONOVA);
    Files files = lay_out(CASES[1], judge.root());
    JudgeRun named = judge.run({"testlib", files.input, files.contestant, files.reference});
    EXPECT_EQ(named.out, "");
    expect_contains(named.err, "usage:");
}
#endif
