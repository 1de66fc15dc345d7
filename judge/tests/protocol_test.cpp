// End-to-end: the built adapter, called as each judge system calls its
// checker, over one table of test cases. Every run gets a fresh TMPDIR that
// must still be empty afterwards: the adapter creates nothing of its own.

#include "judge/tests/harness.h"

using namespace judge_test;

namespace {

// kattis and domjudge: the contestant's output arrives on standard input.
// flags: what the judge passes after the feedback folder. These judges
// always give the output there, empty when the program wrote nothing: a
// closed standard input is the judge's failure, never the contestant's 0.
void check_kattis_style(const char* protocol, bool pass_fail, const std::vector<std::string>& flags = {})
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Judge judge;
        Files files = lay_out(c, judge.root());
        fs::path feedback = judge.feedback_folder();
        Input input = c.contestant != nullptr ? Input{Input::file, files.contestant} : Input{Input::closed, ""};
        std::vector<std::string> args{protocol, files.input, files.reference, feedback.string() + "/"};
        args.insert(args.end(), flags.begin(), flags.end());
        JudgeRun run = judge.run(args, input);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.out, "");
        expect_files_intact(c, judge.root());
        const char* error = c.score < 0 ? c.lines
                            : c.contestant == nullptr ? "standard input is closed: the contestant's output must come on it"
                                                      : nullptr;
        if (error != nullptr) {
            EXPECT_EQ(run.status, 1);
            expect_contains(read_file(feedback / "judgeerror.txt"), error);
            expect_contains(run.err, error);
            EXPECT_FALSE(fs::exists(feedback / "judgemessage.txt"));
            EXPECT_FALSE(fs::exists(feedback / "score.txt"));
            continue;
        }
        bool accepted = pass_fail ? c.score == 10 : c.score > 0;
        EXPECT_EQ(run.status, accepted ? 42 : 43);
        EXPECT_EQ(read_file(feedback / "judgemessage.txt"), jury_text(c, files));
        // The team is shown the verdict alone, never a word of the answer.
        EXPECT_FALSE(fs::exists(feedback / "teammessage.txt"));
        EXPECT_FALSE(fs::exists(feedback / "judgeerror.txt"));
        if (accepted && !pass_fail)
            EXPECT_EQ(read_file(feedback / "score.txt"), std::to_string(c.score) + "\n");
        else
            EXPECT_FALSE(fs::exists(feedback / "score.txt"));
    }
}

TEST(Kattis, GradesEveryCase) { check_kattis_style("kattis", false); }

// DOMjudge's compare program learns that a problem is scored from its
// validator flags alone; its domserver refuses a score on any other.
TEST(Domjudge, GradesEveryCaseAsPassOrFail)
{
    check_kattis_style("domjudge", true);
    check_kattis_style("domjudge", true, {"case_sensitive", "space_change_sensitive"});
}

TEST(Domjudge, GradesEveryCaseWithScoresWhenFlaggedScore)
{
    check_kattis_style("domjudge", false, {"score"});
    check_kattis_style("domjudge", false, {"case_sensitive", "score"});
}

std::string dmoj_points(const std::string& err);

// CMS runs the checker in the sandbox folder with relative paths. It copies
// the checker alone into the sandbox, under the name checker, and calls it
// with the three paths only: the CMS build speaks CMS so, while the adapter
// needs the protocol's name.
enum class CmsProgram { adapter, cms_build };

void check_cms(CmsProgram program)
{
    Judge judge;
    fs::path sandbox = judge.root() / "box";
    fs::create_directory(sandbox);
    if (program == CmsProgram::cms_build) {
        fs::copy_file(TAMOR_JUDGE_CMS, sandbox / "checker");
        judge.use_program(sandbox / "checker");
    }
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        fs::remove(sandbox / "answer.txt");
        fs::remove(sandbox / "output.txt");
        Files files = lay_out(c, sandbox, true);
        std::vector<std::string> args{files.input, files.reference, files.contestant};
        if (program == CmsProgram::adapter)
            args.insert(args.begin(), "cms");
        // A BatchAndOutput task says which kind of test this is.
        if (c.score == 6)
            args.push_back("batch");
        if (c.score == 4)
            args.push_back("outputonly");
        JudgeRun run = judge.run(args, {}, sandbox, {"PATH="});
        ASSERT_TRUE(run.exited);
        expect_files_intact(c, sandbox);
        if (c.score < 0) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            expect_contains(run.err, c.lines);
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        const char* fraction = c.score == 10 ? "1.0\n" : c.score == 6 ? "0.6\n" : c.score == 4 ? "0.4\n" : "0.0\n";
        EXPECT_EQ(run.out, fraction);
        // CMS reads the first line for the contestant and, of the others,
        // only those marked for the admins.
        std::string admin;
        std::istringstream lines(jury_text(c, lay_out(c, sandbox)));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                admin += "ADMIN_MESSAGE: " + line + "\n";
        EXPECT_EQ(run.err, verdict_line(c) + "\n" + admin);
    }
}

TEST(Cms, GradesEveryCaseInTheSandboxFolder) { check_cms(CmsProgram::adapter); }

TEST(Cms, TheCmsBuildGradesEveryCaseCalledWithThePathsAlone) { check_cms(CmsProgram::cms_build); }

// The program's name never chooses the protocol: judges name a compiled
// checker as they like, and a testlib judge's call read in CMS's order
// would grade the answer file as the contestant's output.
TEST(Cms, OnlyTheCmsBuildSpeaksCmsWithoutItsName)
{
    Judge judge;
    fs::copy_file(TAMOR_JUDGE, judge.root() / "checker");
    judge.use_program(judge.root() / "checker");
    Files files = lay_out(CASES[1], judge.root());
    JudgeRun testlib_call = judge.run({files.input, files.contestant, files.reference});
    EXPECT_EQ(testlib_call.status, 7) << testlib_call.err;
    EXPECT_EQ(dmoj_points(testlib_call.err), "6");

    judge.use_program(TAMOR_JUDGE_CMS);
    JudgeRun cms_call = judge.run({files.input, files.reference, files.contestant});
    EXPECT_EQ(cms_call.status, 0) << cms_call.err;
    EXPECT_EQ(cms_call.out, "0.6\n");
    // Even the name of another protocol is no protocol to it.
    JudgeRun named = judge.run({"testlib", files.input, files.contestant, files.reference});
    EXPECT_EQ(named.status, 1);
    expect_contains(named.err, "usage:");
    JudgeRun short_call = judge.run({files.input, files.reference});
    EXPECT_EQ(short_call.status, 1);
    expect_contains(short_call.err, "usage:");
}

// The points line as DMOJ finds it in standard error: a line of its own,
// an integer of the test's 10 points.
std::string dmoj_points(const std::string& err)
{
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("points ", 0) == 0 && line.size() > 7 &&
            line.find_first_not_of("0123456789", 7) == std::string::npos)
            return line.substr(7);
    return "";
}

enum class ResultFile { none, plain, appes };

// Called as testlib judges call a checker, with the paths alone, or with
// the protocol's name first.
enum class Word { none, testlib };

void check_testlib(ResultFile mode, const std::vector<std::string>& options = {}, Word word = Word::testlib)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Judge judge;
        Files files = lay_out(c, judge.root());
        std::vector<std::string> args;
        if (word == Word::testlib)
            args.push_back("testlib");
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {files.input, files.contestant, files.reference});
        fs::path result = judge.root() / "result.txt";
        if (mode != ResultFile::none)
            args.push_back(result.string());
        if (mode == ResultFile::appes)
            args.push_back("-appes");
        JudgeRun run = judge.run(args);
        ASSERT_TRUE(run.exited);
        expect_files_intact(c, judge.root());
        EXPECT_EQ(fs::exists(result), mode != ResultFile::none);
        std::string in_file = mode != ResultFile::none ? read_file(result) : "";
        if (c.score < 0) {
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(run.err.rfind("FAIL tamor-judge: judge error: ", 0), 0u) << run.err;
            // DMOJ shows standard output as the reason of a failed check.
            EXPECT_EQ(run.out.rfind("tamor-judge: judge error: ", 0), 0u) << run.out;
            expect_contains(run.out, c.lines);
            expect_contains(run.err, c.lines);
            if (mode == ResultFile::plain) {
                EXPECT_EQ(in_file.rfind("tamor-judge: judge error: ", 0), 0u) << in_file;
            } else if (mode == ResultFile::appes) {
                EXPECT_EQ(in_file.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?><result outcome = \"fail\">"
                                        "tamor-judge: judge error: ",
                                        0),
                          0u)
                    << in_file;
            }
            continue;
        }
        std::string message = verdict_line(c) + "\n" + jury_text(c, files);
        std::string points = std::to_string(c.score);
        bool partial = c.score != 0 && c.score != 10;
        EXPECT_EQ(run.status, c.score == 10 ? 0 : c.score == 0 ? 1 : 7);
        // DMOJ's feedback to the contestant.
        EXPECT_EQ(run.out, verdict_line(c) + "\n");
        const char* head = c.score == 10 ? "ok " : "wrong answer ";
        EXPECT_EQ(run.err, partial ? "points " + points + "\n" + message : head + message);
        EXPECT_EQ(dmoj_points(run.err), partial ? points : "");
        if (mode == ResultFile::plain) {
            EXPECT_EQ(in_file, partial ? points + " " + message : message);
        } else if (mode == ResultFile::appes) {
            std::string xml_message;
            for (char ch : partial ? points + " " + message : message) {
                switch (ch) {
                case '\n': xml_message += '.'; break;
                case '"': xml_message += "&quot;"; break;
                case '&': xml_message += "&amp;"; break;
                case '<': xml_message += "&lt;"; break;
                case '>': xml_message += "&gt;"; break;
                default: xml_message += ch; break;
                }
            }
            const char* outcome = c.score == 10 ? "accepted" : c.score == 0 ? "wrong-answer" : "points";
            std::string attributes = std::string("outcome = \"") + outcome + "\"";
            if (partial)
                attributes += " points = \"" + points + "\"";
            EXPECT_EQ(in_file, "<?xml version=\"1.0\" encoding=\"windows-1251\"?><result " + attributes + ">" +
                                   xml_message + "</result>\n");
        }
    }
}

TEST(Testlib, GradesEveryCaseIntoTheResultFile) { check_testlib(ResultFile::plain); }

TEST(Testlib, GradesEveryCaseOntoStandardError) { check_testlib(ResultFile::none); }

// Polygon, Codeforces, DMOJ and PCMS2 give the paths alone.
TEST(Testlib, GradesEveryCaseCalledWithThePathsAlone)
{
    check_testlib(ResultFile::none, {}, Word::none);
    check_testlib(ResultFile::appes, {}, Word::none);
}

// PCMS2 and APPES-style judges ask for testlib's XML result.
TEST(Testlib, GradesEveryCaseIntoAnXmlResult) { check_testlib(ResultFile::appes); }

// testlib drops --testset and --group with their values wherever they stand.
TEST(Testlib, IgnoresTestsetAndGroupOptions) { check_testlib(ResultFile::plain, {"--testset", "t1", "--group", "g"}); }

// ejudge's exit statuses: 0 the full score only, 5 anything less, 6 a judge error.
void check_ejudge(bool scoring, int max_score = 10)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Judge judge;
        Files files = lay_out(c, judge.root());
        std::vector<std::string> env;
        if (scoring) {
            env.push_back("EJUDGE_SCORING_CHECKER=1");
            env.push_back("EJUDGE_MAX_SCORE=" + std::to_string(max_score));
        }
        JudgeRun run = judge.run({"ejudge", files.input, files.contestant, files.reference}, {}, {}, env);
        ASSERT_TRUE(run.exited);
        expect_files_intact(c, judge.root());
        if (c.score < 0) {
            EXPECT_EQ(run.status, 6);
            EXPECT_EQ(run.out, "");
            expect_contains(run.err, c.lines);
            continue;
        }
        EXPECT_EQ(run.err, jury_text(c, files));
        EXPECT_EQ(run.status, c.score == 10 ? 0 : 5);
        EXPECT_EQ(run.out, scoring ? std::to_string(c.score * max_score / 10) + "\n" : "");
    }
}

TEST(Ejudge, GradesEveryCase) { check_ejudge(false); }

TEST(Ejudge, GradesEveryCaseForAScoringChecker)
{
    check_ejudge(true);
    check_ejudge(true, 100);
    check_ejudge(true, 5);
}

// A score that is no whole number of the test's points cannot be given:
// ejudge would take it for invalid and count the test's maximum.
TEST(Ejudge, RefusesAScoreThatDoesNotScaleToWholePoints)
{
    Judge judge;
    Files files = lay_out(CASES[1], judge.root()); // 6 of 10
    for (const char* max : {"1", "3", "7"}) {
        SCOPED_TRACE(max);
        JudgeRun run = judge.run({"ejudge", files.input, files.contestant, files.reference}, {}, {},
                                 {"EJUDGE_SCORING_CHECKER=1", std::string("EJUDGE_MAX_SCORE=") + max});
        EXPECT_EQ(run.status, 6);
        EXPECT_EQ(run.out, "");
        expect_contains(run.err, "is no whole number of points out of EJUDGE_MAX_SCORE=");
    }
    for (const char* max : {"", "x", "-1", "10.5"}) {
        SCOPED_TRACE(max);
        JudgeRun run = judge.run({"ejudge", files.input, files.contestant, files.reference}, {}, {},
                                 {"EJUDGE_SCORING_CHECKER=1", std::string("EJUDGE_MAX_SCORE=") + max});
        EXPECT_EQ(run.status, 6);
        expect_contains(run.err, "is not a whole number");
    }
}

TEST(Ejudge, OnlyTheValueOneMakesAScoringChecker)
{
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    JudgeRun run = judge.run({"ejudge", files.input, files.contestant, files.reference}, {}, {},
                             {"EJUDGE_SCORING_CHECKER=0"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.out, "");
}

// A verdict the judge cannot be given turns into a judge error.
TEST(Judges, ReportAnUnwritableVerdictAsAJudgeError)
{
    Judge judge;
    Files files = lay_out(CASES[1], judge.root());
    std::string missing = (judge.root() / "no" / "such").string();
    JudgeRun kattis = judge.run({"kattis", files.input, files.reference, missing}, {Input::file, files.contestant});
    EXPECT_EQ(kattis.status, 1);
    expect_contains(kattis.err, "cannot create '" + missing + "/judgemessage.txt'");
    JudgeRun testlib = judge.run({"testlib", files.input, files.contestant, files.reference, missing});
    EXPECT_EQ(testlib.status, 3);
    expect_contains(testlib.err, "FAIL tamor-judge: judge error: cannot create '" + missing + "'");
}

// A call that cannot be read is the judge error of the protocol it names;
// without a protocol's name it is testlib's, whose judges all read 3 as a
// failed checker (DMOJ shows standard output as the reason).
TEST(Judges, ReportAWrongCallWithTheirOwnJudgeErrorStatus)
{
    struct Call {
        std::vector<std::string> args;
        int status;
        bool reason_on_stdout;
    };
    const Call calls[] = {
        {{}, 3, true},
        {{"a"}, 3, true},
        {{"nosuch", "a"}, 3, true},
        {{"a", "b", "c", "d", "e", "f"}, 3, true},
        {{"a", "b", "c", "d", "-xml"}, 3, true},
        {{"kattis", "a", "b"}, 1, false},
        {{"domjudge", "a"}, 1, false},
        {{"cms", "a", "b"}, 1, false},
        {{"cms", "a", "b", "c", "d"}, 1, false},
        {{"testlib", "a", "b"}, 3, true},
        {{"testlib", "a", "b", "c", "d", "e"}, 3, true},
        {{"ejudge", "a", "b"}, 6, false},
        {{"ejudge", "a", "b", "c", "d"}, 6, false},
        {{"explain", "a"}, 2, false},
        // Kilonova reads no status: an empty standard output is its judge
        // error, "Invalid score" or "Wrong checker output".
        {{"kilonova", "a", "b"}, 1, false},
        {{"kilonova-legacy", "a", "b", "c", "d"}, 1, false},
        {{"infoarena", "a"}, 1, false},
    };
    for (const Call& call : calls) {
        std::string name;
        for (const std::string& arg : call.args)
            name += arg + " ";
        SCOPED_TRACE(name);
        Judge judge;
        JudgeRun run = judge.run(call.args);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, call.status);
        expect_contains(run.err, "usage: tamor-judge");
        if (call.reason_on_stdout)
            expect_contains(run.out, "usage: tamor-judge");
        else
            EXPECT_EQ(run.out, "");
    }
}

// tamor-judge explain: the grader's lines, then why, for a person, then the
// setter's warnings; in the language of --lang, else of the locale; an
// answer file that cannot be used is status 1 with what is wrong with it.
TEST(Explain, SaysWhyTheGraderCameToItsVerdict)
{
    struct Example {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> env;
        const char* answer;
        std::string output;
        int status;
        std::string out;
        const char* err_part;
    };
    // The adapter's host tells the explanation of every block, so a position
    // far past the blocks the run keeps has its line and column too.
    std::string far_output = "3 2 1\r\n";
    for (int i = 0; i < 70000; ++i)
        far_output += "\r\n";
    far_output += "7\r\n";
    const std::string part_b_wrong_en =
        "Cerinta a corecta!6\n"
        "Cerinta b gresita! punctaj final=6\n"
        "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
        "\"\\r\\n7\\r\\n\").\n"
        "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
        "Part (b) is wrong: the output gives 7, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"7\\r\\n\"), where "
        "the answer file gives 6.\n"
        "Score: 6 for part (a) + 0 for part (b) = 6.\n";
    const std::string part_b_wrong_ro =
        "Cerinta a corecta!6\n"
        "Cerinta b gresita! punctaj final=6\n"
        "Prima linie a fisierului de iesire contine 3 valori (3 2 1) si se termina la CR-ul de la linia 1, coloana 6, "
        "octetul 5 (\"3 2 1\" | \"\\r\\n7\\r\\n\").\n"
        "Cerinta a este corecta: fiecare dintre cele 3 valori (1 2 3) ale fisierului de raspuns este pe ea.\n"
        "Cerinta b este gresita: fisierul de iesire da 7, la linia 2, coloana 1, octetul 7 (\"3 2 1\\r\\n\" | "
        "\"7\\r\\n\"), iar fisierul de raspuns da 6.\n"
        "Punctaj: 6 pentru cerinta a + 0 pentru cerinta b = 6.\n";
    const Example examples[] = {
        {"an output with LF line ends", {}, {}, "1 2 3\r\n6\r\n", "3 2 1\n6\n", 0,
         "Nr de date diferit in fisierul tau fata de cum e corect pt. cerinta a! punctaj final=0\n"
         "The answer file's first line holds 3 values (1 2 3) and ends at its CR at line 1, column 6, offset 5 "
         "(\"1 2 3\" | \"\\r\\n6\\r\\n\").\n"
         "The output's first line holds 3 values (3 2 1) and goes on with a 4th value at line 2, column 1, offset 6 "
         "(\"3 2 1\\n\" | \"6\\n\").\n"
         "LF does not end a line here, only CR does: the output's LF at line 1, column 6, offset 5 is read as a blank, "
         "so the first line runs on into the line after it.\n"
         "Score: 0 for part (a) + 0 for part (b) = 0.\n",
         ""},
        {"a wrong part (b)", {}, {}, "1 2 3\r\n6\r\n", "3 2 1\r\n7\r\n", 0, part_b_wrong_en, ""},
        {"in Romanian by --lang", {"--lang", "ro"}, {"LANG=en_US.UTF-8"}, "1 2 3\r\n6\r\n", "3 2 1\r\n7\r\n", 0,
         part_b_wrong_ro, ""},
        {"in English by --lang=en", {"--lang=en"}, {"LANG=ro_RO.UTF-8"}, "1 2 3\r\n6\r\n", "3 2 1\r\n7\r\n", 0,
         part_b_wrong_en, ""},
        {"in Romanian by LANG", {}, {"LANG=ro_RO.UTF-8"}, "1 2 3\r\n6\r\n", "3 2 1\r\n7\r\n", 0, part_b_wrong_ro, ""},
        {"in Romanian by LC_MESSAGES", {}, {"LC_MESSAGES=ro", "LANG=en_GB"}, "1 2 3\r\n6\r\n", "3 2 1\r\n7\r\n", 0,
         part_b_wrong_ro, ""},
        {"LC_ALL over LANG", {}, {"LC_ALL=C", "LANG=ro_RO.UTF-8"}, "1 2 3\r\n6\r\n", "3 2 1\r\n7\r\n", 0,
         part_b_wrong_en, ""},
        {"an unknown language", {"--lang", "fr"}, {}, "1 2 3\r\n6\r\n", "3 2 1\r\n7\r\n", 2, "",
         "--lang takes en or ro"},
        {"the setter warned, the verdict as it was", {}, {}, "1 2 3\r\n6\r\n7\r\n", "3 2 1\r\n6\r\n", 0,
         "Cerinta a corecta!6\n"
         "\n"
         "Cerinta b corecta! punctaj final=10\n"
         "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
         "\"\\r\\n6\\r\\n\").\n"
         "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
         "Part (b) is right: the output gives 6, at line 2, column 1, offset 7 (\"3 2 1\\r\\n\" | \"6\\r\\n\"), as the "
         "answer file does.\n"
         "Score: 6 for part (a) + 4 for part (b) = 10.\n"
         "Warning: after the part (b) answer, the answer file goes on with \"7\" at line 3, column 1, offset 10 "
         "(\"1 2 3\\r\\n6\\r\\n\" | \"7\\r\\n\"), which the grader never reads.\n",
         ""},
        {"a position far into the output", {}, {}, "1 2 3\r\n6\r\n", far_output, 0,
         "Cerinta a corecta!6\n"
         "Cerinta b gresita! punctaj final=6\n"
         "The output's first line holds 3 values (3 2 1) and ends at its CR at line 1, column 6, offset 5 (\"3 2 1\" | "
         "\"\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\").\n"
         "Part (a) is right: each of the answer file's 3 values (1 2 3) is on it.\n"
         "Part (b) is wrong: the output gives 7, at line 70002, column 1, offset 140007 "
         "(\"\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\" | \"7\\r\\n\"), where the answer file gives 6.\n"
         "Score: 6 for part (a) + 0 for part (b) = 6.\n",
         ""},
        {"an unusable answer file", {}, {}, "1 2 3\n6\n", "3 2 1\r\n6\r\n", 1, "",
         "The answer file's first line ends at the end of the file, at line 3, column 1, offset 8: it holds no CR, so "
         "the whole file is one line"},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        Judge judge;
        write_file(judge.root() / "tamor.rez", e.answer);
        write_file(judge.root() / "tamoret.out", e.output);
        std::vector<std::string> args = {"explain"};
        args.insert(args.end(), e.options.begin(), e.options.end());
        args.insert(args.end(), {"tamor.rez", "tamoret.out"});
        JudgeRun run = judge.run(args, {}, {}, e.env);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, e.status);
        EXPECT_EQ(run.out, e.out);
        expect_contains(run.err, e.err_part);
    }
}

// GNU-style options: the answer on standard output with status 0, and a
// failure when that answer cannot be written (a full disk must not pass
// for an answer given).
TEST(Options, VersionAndHelpAnswerOnStandardOutput)
{
    Judge judge;
    JudgeRun version = judge.run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("tamor-judge \\(tamor-grader\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(version.err, "");
    JudgeRun help = judge.run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage:\n  tamor-judge", 0), 0u) << help.out;
    for (const char* word : {"kattis", "domjudge", "cms", "testlib", "ejudge", "explain", "--help", "--version"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    EXPECT_EQ(help.err, "");

    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    judge.use_standard_output(full);
    for (const char* option : {"--version", "--help"}) {
        JudgeRun unwritten = judge.run({option});
        EXPECT_TRUE(unwritten.exited) << option;
        EXPECT_EQ(unwritten.status, 1) << option;
    }
    close(full);
}

} // namespace
