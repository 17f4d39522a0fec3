#pragma once
// libcups's functions, looked up at run time: the library is not linked, so
// a process that never prints (the batch road, the tests of the data layer)
// never loads libcups and what it pulls in (TLS, Kerberos, Avahi). The first
// look at the print system loads it; it is the copy Qt's print dialog uses.
#include <cups/cups.h>

// clang-format off
#define ZREPORT_CUPS_FUNCTIONS(F) \
    F(cupsServer) F(cupsUser) F(cupsEncryption) F(ippPort) F(httpConnect2) F(httpClose) F(httpSetTimeout) \
    F(httpAssembleURIf) F(cupsGetNamedDest) F(cupsFreeDests) F(cupsCopyDestInfo) F(cupsFreeDestInfo) \
    F(cupsCheckDestSupported) F(cupsGetDestMediaDefault) F(cupsConnectDest) F(cupsCreateDestJob) \
    F(cupsStartDestDocument) F(cupsWriteRequestData) F(cupsFinishDestDocument) F(cupsCancelDestJob) \
    F(cupsLastError) F(cupsLastErrorString) F(cupsAddOption) F(cupsFreeOptions) F(cupsGetOption) \
    F(cupsDoRequest) F(ippNewRequest) F(ippAddString) F(ippAddStrings) F(ippAddInteger) F(ippDelete) \
    F(ippFindAttribute) F(ippFirstAttribute) F(ippNextAttribute) F(ippGetName) F(ippGetGroupTag) \
    F(ippGetCount) F(ippGetString) F(ippGetInteger) F(ippGetBoolean) F(ippGetStatusCode)
// clang-format on

struct TLibCups {
#define ZREPORT_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    ZREPORT_CUPS_FUNCTIONS(ZREPORT_CUPS_MEMBER)
#undef ZREPORT_CUPS_MEMBER
    // Whether the library and every function were found.
    bool Loaded = false;
};

// Loads the library on first use; safe from any thread.
const TLibCups& LibCups();
