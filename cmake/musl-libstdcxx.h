// Put in front of every file of the musl build of tamor-grader (-include).
// libstdc++'s headers were configured for glibc and ask its version with
// __GLIBC_PREREQ, which musl does not define. "Older than any" only picks
// their fallbacks for threads and gets(), which the grader never uses.
#pragma once
#define __GLIBC_PREREQ(major, minor) 0
