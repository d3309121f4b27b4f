#pragma once

namespace wendo {

// Sets the C library's allocator up for an evening of levels; call first thing in main, before any
// thread starts, with main's argv. With glibc this may restart the process (the same executable,
// arguments and environment, plus one variable), so nothing may have happened yet that a restart
// would repeat; it does not restart under valgrind or through a hand-started dynamic loader. Elsewhere,
// and under a sanitizer's allocator, it does nothing.
void setUpAllocator(char** argv);

} // namespace wendo
