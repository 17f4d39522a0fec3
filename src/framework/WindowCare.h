#pragma once
// Every window of the process stays within a person's reach.
//
// InstallWindowCare, once per process (later calls do nothing; it needs the
// QApplication to exist), watches every window, Qt's own dialogs and message
// boxes included:
//   - a window that opens larger than the available area of its screen
//     (window frame included) is made as small as its minimum size allows
//     and moved inside that area, so that its buttons can be reached; a
//     window whose contents scroll (the host's form, the lookup, the
//     preview) then fits whole. A dialog whose layout cannot shrink that far
//     (Qt's page setup at a large scale) gets its contents in a scroll area
//     first. A window that fits is left where it is.
//   - a modal dialog minimised apart from its window comes back as soon as
//     it is minimised, and again whenever a window of the process is
//     activated while it is minimised: the windows behind a modal dialog
//     take no input, so a minimised one would leave them deaf with nothing
//     on the screen to answer.
// The host calls it at start-up; the framework's forms call it too.
#include "clib/Export.h"

#include <QRect>
#include <QSize>

ZAFREL_GNPROCE_EXPORT void InstallWindowCare();

// Room a window manager may add around a window (title bar and borders).
inline constexpr QSize kFrameAllowance(16, 40);

// The geometry, within `available`, of a window of size `size` at
// `geometry`'s place that must not be smaller than `minimum`: shrunk (down
// to `minimum`) to fit with its frame allowance, then moved inside, its
// centre kept where it can be. `geometry` is returned unchanged when it fits.
ZAFREL_GNPROCE_EXPORT QRect FitWindow(const QRect& geometry, const QSize& minimum, const QRect& available);
