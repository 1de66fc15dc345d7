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

// A build for one judge speaks that judge's protocol alone, named or not:
// TAMOR_JUDGE_PROTOCOL names it (CMS_PROTOCOL, KILONOVA_PROTOCOL, ...).
// CMS and Kilonova call their checker with three paths, as testlib judges
// do, but in other orders, and a judge that compiles the checker's source
// takes no definition of the admin's: the source carries it. Such a build
// is a checker alone.
#if defined(TAMOR_JUDGE_PROTOCOL) && !defined(TAMOR_JUDGE_CHECKER_ONLY)
#define TAMOR_JUDGE_CHECKER_ONLY
#endif

// The checker alone, without the contest command: what judges compile from
// the single source, where every second of compiling is paid per submission.
#ifndef TAMOR_JUDGE_CHECKER_ONLY
#include "contest/contest.h"
#endif

namespace {


constexpr const Protocol* PROTOCOLS[] = {&KATTIS_PROTOCOL,   &DOMJUDGE_PROTOCOL,        &CMS_PROTOCOL,
                                         &TESTLIB_PROTOCOL,  &EJUDGE_PROTOCOL,          &EXPLAIN_PROTOCOL,
                                         &KILONOVA_PROTOCOL, &KILONOVA_LEGACY_PROTOCOL, &INFOARENA_PROTOCOL};

// The one protocol of a build for one judge; nullptr in the general build.
const Protocol* fixed_protocol()
{
#ifdef TAMOR_JUDGE_PROTOCOL
    return &TAMOR_JUDGE_PROTOCOL;
#else
    return nullptr;
#endif
}

bool write_stream(HostHandle handle, TextView text) { return os_write_all(handle, text.data(), text.size()); }

std::string usage()
{
    std::string text = "usage:\n";
    for (const Protocol* protocol : PROTOCOLS)
        if (fixed_protocol() == nullptr || protocol == fixed_protocol())
            text.append("  ").append(protocol->usage).append("\n");
#ifndef TAMOR_JUDGE_CHECKER_ONLY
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

// The protocol that speaks: the build's own, else the one named first
// (taken off the arguments), else testlib's: every testlib-style judge calls
// its checker with the paths alone.
const Protocol* protocol_of_call(char*** args, int* count)
{
    if (fixed_protocol() != nullptr)
        return fixed_protocol();
    if (*count > 0)
        for (const Protocol* protocol : PROTOCOLS)
            if (std::strcmp((*args)[0], protocol->name) == 0) {
                ++*args;
                --*count;
                return protocol;
            }
    return &TESTLIB_PROTOCOL;
}

void add_name(const char* name, void* names) { static_cast<std::vector<std::string>*>(names)->push_back(name); }

// The files of a judge that names none, from the names in the current folder.
void find_task_files(Call* call)
{
    std::vector<std::string> names;
    if (!os_each_name_here(add_name, &names)) {
        call->problem = "cannot list the current folder";
        return;
    }
    choose_task_files(names, call);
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
    if (argc > 1 && std::strcmp(argv[1], "contest") == 0)
        return run_contest(argc - 2, argv + 2);
#endif
    char** args = argc > 1 ? argv + 1 : argv + argc;
    int count = argc > 1 ? argc - 1 : 0;
    const Protocol* protocol = protocol_of_call(&args, &count);

    Call call;
    call.language = language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    protocol->parse(args, count, &call);
    if (call.problem.empty() && call.files_in_folder)
        find_task_files(&call);
    Outcome outcome =
        call.problem.empty() ? grade_files(call.answer, call.output, call.language) : judge_error(call.problem);
    return deliver(*protocol, call, protocol->reply(call, outcome));
}
