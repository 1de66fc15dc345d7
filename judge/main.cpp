// tamor-judge: grades a contestant's output for a judge system and speaks
// that system's checker protocol. The grading run is built in, so this one
// program is all a judge has to install. Each call goes the same way: the
// protocol reads the call, the files are graded, the protocol composes its
// reply, and the reply is delivered.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "textio/text_view.h"
#include <vector>

#include "host/os.h"
#include "judge/grade.h"
#include "judge/protocols/protocol.h"
#include "version.h"

// The checker alone, without the contest command: what judges compile from
// the single source, where every second of compiling is paid per submission.
#ifndef TAMOR_JUDGE_CHECKER_ONLY
#include "contest/contest.h"
#endif

namespace {


constexpr const Protocol* PROTOCOLS[] = {&KATTIS_PROTOCOL, &DOMJUDGE_PROTOCOL, &CMS_PROTOCOL,
                                         &TESTLIB_PROTOCOL, &EJUDGE_PROTOCOL,  &EXPLAIN_PROTOCOL};

// A build for one judge speaks that judge's protocol alone, named or not:
// CMS calls its checker with three paths, as testlib judges do, but in the
// other order, so its package must not depend on how it is called.
#ifdef TAMOR_JUDGE_ONLY_CMS
constexpr bool CMS_ONLY = true;
#else
constexpr bool CMS_ONLY = false;
#endif

bool write_stream(HostHandle handle, TextView text) { return os_write_all(handle, text.data(), text.size()); }

std::string usage()
{
    std::string text = "usage:\n";
    for (const Protocol* protocol : PROTOCOLS)
        if (!CMS_ONLY || protocol == &CMS_PROTOCOL)
            text.append("  ").append(protocol->usage).append("\n");
#ifndef TAMOR_JUDGE_CHECKER_ONLY
    if (!CMS_ONLY)
        text.append("  ").append(CONTEST_USAGE_LINE).append("\n");
#endif
    text += "  tamor-judge --help | --version\n";
    text += "An output on a pipe may be waited on TAMOR_JUDGE_TIME_LIMIT seconds (default 10).\n";
    return text;
}

// Replaces the file's content with text; false and why when it failed.
bool write_whole_file(const std::string& path, const std::string& text, std::string* problem)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *problem = concat({"cannot create '", path, "': ", std::strerror(errno)});
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    int error = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        *problem = concat({"cannot write '", path, "': ", std::strerror(error)});
    return written;
}

bool already_failed(const std::vector<std::string>& failed, const std::string& path)
{
    for (const std::string& f : failed)
        if (f == path)
            return true;
    return false;
}

// Delivers a reply whole, or leaves none of the files it created behind
// and says why. A file that was there before is the judge's: it stays,
// whatever the failed write left of it.
bool deliver_whole(const Reply& reply, std::vector<std::string>* failed_paths, std::string* problem)
{
    std::vector<const std::string*> created;
    for (const FileWrite& file : reply.files) {
        if (already_failed(*failed_paths, file.path))
            continue;
        bool new_file = !os_path_taken(file.path.c_str());
        if (new_file)
            created.push_back(&file.path);
        if (!write_whole_file(file.path, file.text, problem)) {
            failed_paths->push_back(file.path);
            for (const std::string* path : created)
                std::remove(path->c_str());
            return false;
        }
    }
    if (reply.out_required) {
        // A result written into the stand-in for a closed standard output
        // would be lost while looking sent.
        if (!os_standard_handle_given(HOST_STDOUT)) {
            *problem = "standard output is closed: the result cannot be given";
            return false;
        }
        if (!write_stream(HOST_STDOUT, reply.out)) {
            *problem = "cannot write the result to standard output";
            return false;
        }
        write_stream(HOST_STDERR, reply.err);
        return true;
    }
    write_stream(HOST_STDERR, reply.err);
    write_stream(HOST_STDOUT, reply.out);
    return true;
}

// A reply that cannot be delivered is a judge error of its own, replied to
// in the same protocol; if even that fails, standard error says why.
int deliver(const Protocol& protocol, const Call& call, const Reply& reply)
{
    std::vector<std::string> failed_paths;
    std::string problem;
    if (deliver_whole(reply, &failed_paths, &problem))
        return reply.status;
    Reply fallback = protocol.reply(call, judge_error(problem));
    std::string second_problem;
    if (!deliver_whole(fallback, &failed_paths, &second_problem))
        write_stream(HOST_STDERR, concat({fallback.err, JUDGE_NAME, ": ", second_problem, "\n"}));
    return fallback.status;
}

const Protocol* protocol_named(const char* name)
{
    for (const Protocol* protocol : PROTOCOLS)
        if (std::strcmp(name, protocol->name) == 0)
            return protocol;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    os_start_process();
    os_ignore_file_size_signal();
    // GNU-style queries: the answer on standard output, status 0, or 1 when
    // it could not be written.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return write_stream(HOST_STDOUT, "tamor-judge (tamor-grader) " TAMOR_VERSION "\n") ? 0 : 1;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return write_stream(HOST_STDOUT, usage() +
                                             "\nGrades a contestant's output against the judge's answer file with "
                                             "the\ngrading of tamor-grader, in the judge system's checker "
                                             "protocol.\nWithout a protocol's name it speaks testlib's. See "
                                             "tamor-judge(1).\n")
                   ? 0
                   : 1;

#ifndef TAMOR_JUDGE_CHECKER_ONLY
    if (!CMS_ONLY && argc > 1 && std::strcmp(argv[1], "contest") == 0)
        return run_contest(argc - 2, argv + 2);
#endif
    char** args = argc > 1 ? argv + 1 : argv + argc;
    int count = argc > 1 ? argc - 1 : 0;
    // A call without a protocol's name is testlib's: every testlib-style
    // judge calls its checker with the paths alone.
    const Protocol* protocol = &CMS_PROTOCOL;
    if (!CMS_ONLY) {
        protocol = count > 0 ? protocol_named(args[0]) : nullptr;
        if (protocol != nullptr) {
            ++args;
            --count;
        } else {
            protocol = &TESTLIB_PROTOCOL;
        }
    }

    Call call;
    call.language = language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    protocol->parse(args, count, &call);
    Outcome outcome =
        call.problem.empty() ? grade_files(call.answer, call.output, call.language) : judge_error(call.problem);
    return deliver(*protocol, call, protocol->reply(call, outcome));
}
