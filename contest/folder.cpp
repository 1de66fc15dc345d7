/*
 * Builds a report in a hidden folder beside the report folder, then puts it in the report folder's
 * place, and removes only what own_report shows this program wrote. begin_report makes the folder
 * and its mark, a file that starts with REPORT_MARK_LINE and stays open and locked.
 * open_report_file appends each name to the mark before it creates the file. publish_new_report
 * flushes everything, checks the target again, then exchanges or renames the folders and removes
 * the old report. Once the new folder exists, each failure goes through fail, which removes it.
 */
#include "contest/folder.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char HEX[] = "0123456789ABCDEF";
// is_leftover_name checks this same length, so a leftover is recognized only when its suffix has
// exactly this many digits.
constexpr std::size_t SUFFIX_LENGTH = 12;
// Both infixes are five characters long, which lets is_leftover_name measure either one by
// NEW_INFIX's size.
constexpr std::string_view NEW_INFIX = ".new-";
constexpr std::string_view OLD_INFIX = ".old-";
// The longest mark read: the names of a report's files, with room to spare.
constexpr std::size_t MOST_MARK_BYTES = std::size_t{64} << 20;

std::string reason(int error) { return std::generic_category().message(error); }

std::string quoted(const fs::path& path)
{
    // Built up in steps: g++ 12 warns of a false overlap on "'" + text.
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

std::string random_suffix()
{
    // Each digit is drawn straight from random_device. begin_report still retries when a name is
    // already taken.
    std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string suffix;
    for (std::size_t i = 0; i < SUFFIX_LENGTH; ++i)
        suffix += HEX[digit(device)];
    return suffix;
}

// The report folder's name, as the last part of its path.
fs::path folder_named(const fs::path& folder)
{
    // Example: "a/./out/" normalizes to "a/out/", whose filename is empty, so its parent path
    // "a/out" is used and "out" becomes the last part.
    fs::path normal = folder.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    return normal;
}

fs::path parent_of(const fs::path& named)
{
    fs::path parent = named.parent_path();
    // A bare name such as tamor-report has an empty parent. That becomes the current folder, so it
    // can still be listed and flushed.
    return parent.empty() ? fs::path(".") : parent;
}

// A name the program may give a file of its report: relative, its parts
// neither empty nor . or .., on one line, and not the mark's.
bool name_fits(std::string_view name)
{
    // Names are split on / alone, so a backslash is refused. A newline would break the mark's form
    // of one name per line.
    if (name.empty() || name == REPORT_MARK_NAME || name.find('\n') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return false;
    // Using start <= size also checks the part after the last slash: "a/" yields an empty last
    // part and fails, and so does "a//b".
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = std::min(name.find('/', start), name.size());
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The folders on the way to the named files ("a/b/c" gives "a" and "a/b").
std::set<std::string> folders_of(const std::vector<std::string>& names)
{
    std::set<std::string> folders;
    for (const std::string& name : names)
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            folders.insert(name.substr(0, slash));
    return folders;
}

// Reads until a read returns zero bytes. It gives false once the text passes MOST_MARK_BYTES, so
// an oversized mark counts as unreadable instead of filling memory.
bool read_whole(OsFile file, std::string* text)
{
    char buffer[65536];
    for (;;) {
        std::size_t got = 0;
        if (os_read_file(file, buffer, sizeof buffer, &got) != 0)
            return false;
        if (got == 0)
            return true;
        text->append(buffer, got);
        if (text->size() > MOST_MARK_BYTES)
            return false;
    }
}

// Whether a real folder holds only what this program wrote there: its mark
// and the regular files the mark names, with the folders on their way. A
// mark cut short, as a run killed at its start leaves it, names nothing.
// names gets the files the mark names; why, when not, what is in the way.
bool own_report(const fs::path& folder, std::vector<std::string>* names, std::string* why)
{
    names->clear();
    std::string mark_text;
    OsFile mark = -1;
    int error = os_open_existing((folder / REPORT_MARK_NAME).string().c_str(), &mark);
    // When the open fails with ENOENT there is no mark. Any other open failure is taken to mean
    // that the mark is no regular file.
    bool has_mark = error == 0;
    if (has_mark) {
        bool read = read_whole(mark, &mark_text);
        os_close_file(mark);
        if (!read) {
            *why = "has a " + std::string(REPORT_MARK_NAME) + " that cannot be read whole";
            return false;
        }
    } else if (error != ENOENT) {
        *why = "has a " + std::string(REPORT_MARK_NAME) + " that is no regular file";
        return false;
    }
    std::string first_line = std::string(REPORT_MARK_LINE) + "\n";
    // The mark passes when it begins with the whole first line, or when it is itself the start of
    // that line, as a write cut short leaves it.
    if (has_mark && mark_text.compare(0, first_line.size(), first_line) != 0 &&
        first_line.compare(0, mark_text.size(), mark_text) != 0) {
        *why = "has a " + std::string(REPORT_MARK_NAME) + " that this program did not write";
        return false;
    }
    // Names start after the first line. When the mark holds only part of that line, start is
    // already at its end and the loop does not run.
    for (std::size_t start = std::min(first_line.size(), mark_text.size()); start < mark_text.size();) {
        std::size_t end = mark_text.find('\n', start);
        if (end == std::string::npos)
            break; // a name cut short: its file was never made
        std::string name = mark_text.substr(start, end - start);
        if (!name_fits(name)) {
            *why = "has a " + std::string(REPORT_MARK_NAME) + " that this program did not write";
            return false;
        }
        names->push_back(std::move(name));
        start = end + 1;
    }
    std::set<std::string> files(names->begin(), names->end());
    std::set<std::string> folders = folders_of(*names);
    // Only the folders the mark leads to are looked into, and only looked.
    std::vector<std::string> to_list = {""};
    while (!to_list.empty()) {
        std::string within = to_list.back();
        to_list.pop_back();
        std::error_code list_error;
        fs::directory_iterator it(within.empty() ? folder : folder / within, list_error);
        for (; !list_error && it != fs::directory_iterator(); it.increment(list_error)) {
            std::string name = it->path().filename().string();
            std::string relative = within.empty() ? name : within + "/" + name;
            std::error_code kind_error;
            // symlink_status, not status: a symbolic link is neither a regular file nor a folder
            // here, so it counts as something in the way and is never followed.
            fs::file_status status = it->symlink_status(kind_error);
            if (relative == REPORT_MARK_NAME && has_mark)
                continue;
            if (fs::is_regular_file(status) && files.count(relative) > 0)
                continue;
            if (fs::is_directory(status) && folders.count(relative) > 0) {
                to_list.push_back(relative);
                continue;
            }
            *why = "holds '" + relative + "', which this program did not write there";
            if (!has_mark)
                *why += " (and no " + std::string(REPORT_MARK_NAME) + ", the mark of a report it wrote)";
            return false;
        }
        // A listing error, whether from opening a folder or from moving on in it, fails the check,
        // so a folder that was only partly looked at never passes.
        if (list_error) {
            *why = "cannot be listed: " + list_error.message();
            return false;
        }
    }
    return true;
}

// Removes what own_report found: each named file, the mark, then the
// emptied folders, deepest first; never anything recursively. Whether the
// folder is gone.
bool remove_own_report(const fs::path& folder, const std::vector<std::string>& names)
{
    std::error_code ignored;
    // Files go first, last named first, then folders with the most slashes first. For a/b/x and
    // a/y that means removing a/b before a, so each folder is empty when its turn comes.
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        fs::remove(folder / *name, ignored);
    std::set<std::string> folder_set = folders_of(names);
    std::vector<std::string> folders(folder_set.begin(), folder_set.end());
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& within : folders)
        fs::remove(folder / within, ignored);
    fs::remove(folder / REPORT_MARK_NAME, ignored);
    std::error_code error;
    fs::remove(folder, error);
    // Success needs both the final remove to work and nothing at all to be left at the path.
    return !error && !fs::exists(fs::symlink_status(folder, ignored));
}

// Whether a name beside the report folder is one its runs give their own
// folders: .NAME.new- or .NAME.old- and SUFFIX_LENGTH hexadecimal digits.
bool is_leftover_name(const std::string& name, const std::string& base)
{
    // Example with base out: .out.new-0123456789AB matches, being 4 + 5 + 12 characters.
    // .out.new-0123456789ab does not, since only the upper-case letters of HEX are accepted.
    std::string head = "." + base;
    if (name.size() != head.size() + NEW_INFIX.size() + SUFFIX_LENGTH || name.compare(0, head.size(), head) != 0)
        return false;
    std::string_view infix = std::string_view(name).substr(head.size(), NEW_INFIX.size());
    if (infix != NEW_INFIX && infix != OLD_INFIX)
        return false;
    return std::all_of(name.end() - static_cast<std::ptrdiff_t>(SUFFIX_LENGTH), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Removes the folders killed runs left beside the report folder: each one
// that is a report of this program's and that no running run holds locked.
void remove_leftovers(const fs::path& parent, const std::string& base, std::vector<std::string>* notes)
{
    // All names are gathered first and handled afterwards, so the parent folder is not changed
    // while it is still being listed.
    std::vector<fs::path> found;
    std::error_code error;
    fs::directory_iterator it(parent, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        if (is_leftover_name(it->path().filename().string(), base))
            found.push_back(it->path());
    for (const fs::path& leftover : found) {
        std::error_code kind_error;
        if (!fs::is_directory(fs::symlink_status(leftover, kind_error))) {
            notes->push_back("left " + quoted(leftover) + " alone: it is no folder");
            continue;
        }
        OsFile mark = -1;
        // A leftover whose mark opens but cannot be locked is skipped, because a run holds that
        // lock from begin_report until it publishes or abandons.
        bool locked = os_open_existing((leftover / REPORT_MARK_NAME).string().c_str(), &mark) == 0;
        if (locked && os_lock_file(mark) != 0) {
            os_close_file(mark); // another run is writing it
            continue;
        }
        std::vector<std::string> names;
        std::string why;
        // A leftover with no mark still goes through own_report. It passes only if it is empty,
        // and then only the empty folder is removed.
        bool own = own_report(leftover, &names, &why);
        if (locked)
            os_close_file(mark);
        if (!own)
            notes->push_back("left " + quoted(leftover) + " alone: it " + why);
        else if (!remove_own_report(leftover, names))
            notes->push_back("could not remove " + quoted(leftover) + ", left by an earlier run");
    }
}

// Removes an old report that the new one has replaced, when it is still
// this program's alone; a note says where it stays when not.
void remove_old_report(const fs::path& old, std::vector<std::string>* notes)
{
    std::vector<std::string> names;
    std::string why;
    // After the swap, the old report gets the same check as any other folder. If files were added
    // to it, it is kept and named in a note instead of being removed.
    if (!own_report(old, &names, &why))
        notes->push_back("the previous report stays in " + quoted(old) + ": it " + why);
    else if (!remove_own_report(old, names))
        notes->push_back("the previous report could not be removed whole from " + quoted(old));
}

// Every failure after the new folder exists comes through here. The problem is set and the
// half-built folder is removed in one place.
bool fail(NewReport* report, std::string* problem, std::string text)
{
    *problem = std::move(text);
    abandon_report(report);
    return false;
}

} // namespace

bool report_folder_replaceable(const fs::path& folder, std::string* problem)
{
    // When nothing exists at the path, it passes. An existing path must be a real folder (a
    // symbolic link is refused) that passes own_report.
    fs::path named = folder_named(folder);
    if (named.empty() || named.filename() == "." || named.filename() == "..") {
        *problem = "--report '" + folder.string() + "' names no folder of its own";
        return false;
    }
    std::error_code error;
    fs::file_status status = fs::symlink_status(named, error);
    // A missing path is taken before any error is looked at, so a report folder that has yet to be
    // made passes.
    if (status.type() == fs::file_type::not_found)
        return true;
    if (error) {
        *problem = "cannot look at --report '" + folder.string() + "': " + error.message();
        return false;
    }
    if (!fs::is_directory(status)) {
        *problem = "--report '" + folder.string() + "' exists and is not a folder" +
                   (fs::is_symlink(status) ? " (a symbolic link)" : "");
        return false;
    }
    std::vector<std::string> names;
    std::string why;
    if (!own_report(named, &names, &why)) {
        *problem = "--report '" + folder.string() + "' " + why + ": it is not replaced";
        return false;
    }
    return true;
}

// Stricter than own_report alone: the mark must exist as a regular file, so an empty folder
// without one does not count.
bool is_own_report_folder(const fs::path& folder)
{
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(folder / REPORT_MARK_NAME, error)))
        return false;
    std::vector<std::string> names;
    std::string why;
    return fs::is_directory(fs::symlink_status(folder, error)) && own_report(folder, &names, &why);
}

bool begin_report(const fs::path& folder, NewReport* report, std::vector<std::string>* notes, std::string* problem)
{
    *report = NewReport{};
    report->folder = folder;
    if (!report_folder_replaceable(folder, problem))
        return false;
    fs::path named = folder_named(folder);
    fs::path parent = parent_of(named);
    std::string base = named.filename().string();
    std::error_code error;
    if (!fs::is_directory(parent, error)) {
        *problem = "the folder " + quoted(parent) + " that is to hold the report is no folder";
        return false;
    }
    remove_leftovers(parent, base, notes);
    // Up to 100 names are tried. create_directory returns false with no error when the name is
    // already a folder, which moves on to a new suffix. Any real error ends the attempt at once.
    for (int attempt = 0; attempt < 100 && report->fresh.empty(); ++attempt) {
        fs::path candidate = parent / ("." + base + std::string(NEW_INFIX) + random_suffix());
        if (fs::create_directory(candidate, error))
            report->fresh = candidate;
        else if (error) {
            *problem = "cannot write the report beside " + quoted(named) + ": " + error.message();
            return false;
        }
    }
    if (report->fresh.empty()) {
        *problem = "cannot find a free name for a folder beside " + quoted(named);
        return false;
    }
    fs::path mark_path = report->fresh / REPORT_MARK_NAME;
    // The mark is made before any report file. Its first line is written before the lock is taken,
    // and another run's remove_leftovers skips a folder whose mark it cannot lock.
    int failure = os_create_file(mark_path.string().c_str(), &report->mark);
    if (failure != 0) {
        // -1 stops abandon_report from closing a handle that was never opened.
        report->mark = -1;
        return fail(report, problem, "cannot write " + quoted(mark_path) + ": " + reason(failure));
    }
    std::string first_line = std::string(REPORT_MARK_LINE) + "\n";
    failure = os_write_file(report->mark, first_line.data(), first_line.size());
    if (failure == 0)
        failure = os_lock_file(report->mark);
    if (failure != 0)
        return fail(report, problem, "cannot write " + quoted(mark_path) + ": " + reason(failure));
    return true;
}

bool open_report_file(NewReport* report, std::string_view name, ReportFileWriter* writer, std::string* problem)
{
    if (!name_fits(name))
        return fail(report, problem, "a report's file cannot be named '" + std::string(name) + "'");
    std::error_code error;
    // Each folder on the way is made in turn: for "contestants/x.html" that is contestants.
    // create_directory reports no error when the folder already exists, so later files in it go
    // through.
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
        fs::path within = report->fresh / std::string(name.substr(0, slash));
        fs::create_directory(within, error);
        if (error)
            return fail(report, problem, "cannot write " + quoted(within) + ": " + error.message());
    }
    // The name goes into the mark before the file is made: a run killed in
    // between leaves no file of its own that the mark does not name.
    std::string line = std::string(name) + "\n";
    int failure = os_write_file(report->mark, line.data(), line.size());
    if (failure != 0)
        return fail(report, problem,
                    "cannot write " + quoted(report->fresh / REPORT_MARK_NAME) + ": " + reason(failure));
    // names mirrors the mark in memory, so abandon_report and publish_new_report know the files
    // and their folders without reading the mark again.
    report->names.emplace_back(name);
    writer->report = report;
    writer->path = (report->fresh / std::string(name)).string();
    failure = os_create_file(writer->path.c_str(), &writer->file);
    if (failure != 0) {
        writer->file = -1;
        return fail(report, problem, "cannot write '" + writer->path + "': " + reason(failure));
    }
    return true;
}

bool write_report_file(ReportFileWriter* writer, std::string_view text, std::string* problem)
{
    int failure = os_write_file(writer->file, text.data(), text.size());
    if (failure != 0) {
        // The file is closed here before fail, because abandon_report closes only the mark's
        // handle.
        os_close_file(writer->file);
        writer->file = -1;
        return fail(writer->report, problem, "cannot write '" + writer->path + "': " + reason(failure));
    }
    return true;
}

bool close_report_file(ReportFileWriter* writer, std::string* problem)
{
    // Flushed before the report is put in place: after a power cut the new
    // report must not hold empty files.
    int failure = os_flush_file(writer->file);
    os_close_file(writer->file);
    writer->file = -1;
    if (failure != 0)
        return fail(writer->report, problem, "cannot write '" + writer->path + "': " + reason(failure));
    return true;
}

bool add_report_file(NewReport* report, std::string_view name, std::string_view text, std::string* problem)
{
    ReportFileWriter writer;
    if (!open_report_file(report, name, &writer, problem))
        return false;
    return write_report_file(&writer, text, problem) && close_report_file(&writer, problem);
}

bool publish_new_report(NewReport* report, std::vector<std::string>* notes, std::string* problem)
{
    fs::path named = folder_named(report->folder);
    fs::path parent = parent_of(named);
    std::string base = named.filename().string();
    // Flushes in order: the mark, each subfolder, then the new folder itself. Every name and file
    // is durable before the folder takes the report folder's name.
    int failure = os_flush_file(report->mark);
    if (failure != 0)
        return fail(report, problem,
                    "cannot write " + quoted(report->fresh / REPORT_MARK_NAME) + ": " + reason(failure));
    for (const std::string& within : folders_of(report->names)) {
        failure = os_flush_folder((report->fresh / within).string().c_str());
        if (failure != 0)
            return fail(report, problem, "cannot flush " + quoted(report->fresh / within) + ": " + reason(failure));
    }
    failure = os_flush_folder(report->fresh.string().c_str());
    if (failure != 0)
        return fail(report, problem, "cannot flush " + quoted(report->fresh) + ": " + reason(failure));
    // The report folder may have changed while the contest was graded.
    if (!report_folder_replaceable(report->folder, problem)) {
        // abandon_report is called directly here, because report_folder_replaceable has already
        // set the problem.
        abandon_report(report);
        return false;
    }
    std::error_code error;
    // There are three ways in. With nothing there, a plain rename. Otherwise an exchange of the
    // two paths. Failing that, the old folder is first renamed aside to .NAME.old- with a suffix,
    // then the new one is renamed in.
    if (!fs::exists(fs::symlink_status(named, error))) {
        fs::rename(report->fresh, named, error);
        if (error)
            return fail(report, problem, "cannot move the report into " + quoted(named) + ": " + error.message());
    } else if (os_exchange_paths(report->fresh.string().c_str(), named.string().c_str())) {
        // One step: the old report now has the new folder's name.
        remove_old_report(report->fresh, notes);
    } else {
        fs::path old = parent / ("." + base + std::string(OLD_INFIX) + random_suffix());
        fs::rename(named, old, error);
        if (error)
            return fail(report, problem,
                        "cannot move the old report " + quoted(named) + " aside: " + error.message());
        fs::rename(report->fresh, named, error);
        if (error) {
            std::error_code ignored;
            // Moving the old report back tries to leave the report folder as it was before the
            // run.
            fs::rename(old, named, ignored);
            return fail(report, problem, "cannot move the report into " + quoted(named) + ": " + error.message());
        }
        remove_old_report(old, notes);
    }
    // The swap itself made durable.
    failure = os_flush_folder(parent.string().c_str());
    if (failure != 0)
        notes->push_back("the report is in place, but " + quoted(parent) + " could not be flushed: " +
                         reason(failure));
    // Closing the mark releases its lock. Clearing fresh means a later abandon_report on this
    // report removes nothing.
    os_close_file(report->mark);
    report->mark = -1;
    report->fresh.clear();
    return true;
}

void abandon_report(NewReport* report)
{
    // A second call finds mark at -1 and fresh empty, and does nothing.
    if (report->mark != -1)
        os_close_file(report->mark);
    report->mark = -1;
    if (!report->fresh.empty())
        remove_own_report(report->fresh, report->names);
    report->fresh.clear();
    report->names.clear();
}

bool publish_report(const fs::path& folder, const std::vector<ReportFile>& files, std::string* problem)
{
    // The whole sequence for files already held in memory. Each failure inside has already removed
    // the new folder, so only false is left to return.
    NewReport report;
    std::vector<std::string> notes;
    if (!begin_report(folder, &report, &notes, problem))
        return false;
    for (const ReportFile& file : files)
        if (!add_report_file(&report, file.name, file.text, problem))
            return false;
    return publish_new_report(&report, &notes, problem);
}
