#pragma once
// The page sink of the report engine (TfrxReport::PageSinkFor).
#include "clib/Export.h"

namespace zrep {

struct PreparedPage;

// Takes the pages of a report while it is prepared, instead of the report
// keeping them: a host that only writes the report out needs no more than
// one page's views at a time.
class ZAFREL_GNPROCE_EXPORT TPageSink {
public:
    virtual ~TPageSink() = default;
    // Raises Exception, with a Spanish message, when the page cannot be taken.
    virtual void AddPage(const PreparedPage& page) = 0;
};

}  // namespace zrep
