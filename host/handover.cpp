/*
 * Keeps a fixed table of up to four file names, each bound to an open handle or to the error its
 * opener met. record_hand_over adds or replaces an entry, open_handed_over looks a name up, and
 * forget_hand_overs empties the table for the next run; once any name is recorded, every lookup is
 * answered from the table alone.
 */
#include "host/handover.h"

#include <cstring>

namespace {

constexpr int MOST_FILES = 4;
constexpr std::size_t NAME_MAX_BYTES = 80;
constexpr HostResult NOT_HANDED_OVER = 2; // the code of a file that is not there

struct HandedFile {
    char name[NAME_MAX_BYTES + 1];
    HostHandle handle;
    HostResult open_result;
};

HandedFile handed[MOST_FILES];
int handed_count;

} // namespace

bool record_hand_over(const char* name, HostHandle handle, HostResult open_result)
{
    std::size_t length = std::strlen(name);
    // Eighty bytes fit with the terminator; a longer name is refused, not cut short.
    if (length > NAME_MAX_BYTES)
        return false;
    // A name handed over again gives what it was handed last.
    int slot = 0;
    while (slot < handed_count && std::strcmp(handed[slot].name, name) != 0)
        ++slot;
    // The table counts as full only for a new name: a name already recorded is overwritten even
    // when all four slots are taken.
    if (slot == MOST_FILES)
        return false;
    if (slot == handed_count)
        ++handed_count;
    HandedFile& file = handed[slot];
    std::memcpy(file.name, name, length + 1);
    file.handle = handle;
    file.open_result = open_result;
    return true;
}

bool open_handed_over(const char* name, HostHandle* handle, HostResult* result)
{
    if (handed_count == 0)
        return false;
    *result = NOT_HANDED_OVER;
    for (int i = 0; i < handed_count; ++i) {
        if (std::strcmp(handed[i].name, name) == 0) {
            *result = handed[i].open_result;
            if (*result == 0)
                *handle = handed[i].handle;
            break;
        }
    }
    return true;
}

void forget_hand_overs() { handed_count = 0; }
