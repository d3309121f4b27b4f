#pragma once

// Which sanitizer runtime this translation unit is built for, asked the way each compiler answers
// (GCC defines __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__; clang answers __has_feature):
//   WENDO_SANITIZER_ALLOCATOR: a sanitizer's allocator replaces malloc (address, memory, thread);
//   WENDO_LEAK_CHECKED: LeakSanitizer checks for leaks at exit (address, leak).

#if defined(__SANITIZE_ADDRESS__)
#define WENDO_SANITIZER_ALLOCATOR 1
#define WENDO_LEAK_CHECKED 1
#elif defined(__SANITIZE_THREAD__)
#define WENDO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define WENDO_SANITIZER_ALLOCATOR 1
#endif
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define WENDO_LEAK_CHECKED 1
#endif
#endif
