#pragma once
// The scope of one read-only snapshot on a connection (the data server's
// BeginReadSnapshot and EndReadSnapshot): begun when it is made, ended when
// it goes, also when an exception leaves the scope. A report request holds
// one from its first statement to the sheet's last page, so that a sheet
// never mixes two states of the data.
#include "clib/Export.h"

class SDCOMConnection;

class ZAFREL_OPR_EXPORT TReadSnapshot {
public:
    // Opens the connection when it is not open yet. Raises EDatabaseError
    // when the opening or the snapshot's begin fails.
    explicit TReadSnapshot(SDCOMConnection& connection);
    ~TReadSnapshot();
    TReadSnapshot(const TReadSnapshot&) = delete;
    TReadSnapshot& operator=(const TReadSnapshot&) = delete;

private:
    SDCOMConnection& connection_;
};
