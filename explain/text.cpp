/*
 * Joins the views into one string, summing their sizes first so one reserve covers every append
 * that follows.
 */
#include "explain/text.h"

#include <cstddef>

std::string concat(std::initializer_list<TextView> parts)
{
    std::size_t size = 0;
    for (TextView part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (TextView part : parts)
        text.append(part.data(), part.size());
    return text;
}
