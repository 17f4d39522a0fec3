#pragma once
// What each shared library exports: the classes and functions marked with
// its macro are the ones its users (the libraries above it, the module,
// zhost, the set-up, the tests and the bench) call. Everything else is
// built with hidden visibility and stays inside its library.
#define ZAFREL_OPR_EXPORT __attribute__((visibility("default")))      // libOZafrelOPR.so
#define ZAFREL_GNPROCE_EXPORT __attribute__((visibility("default")))  // libOZGnProceOP.so
