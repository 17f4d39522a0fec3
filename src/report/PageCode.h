#pragma once
// The code a page may carry in its bottom margin (a QR code, drawn by the
// painter): which sheet and page it is, and a checksum of the attendee
// numbers printed on it, so that a scanned page can be matched with the
// sheet it was printed from and a list changed since then is noticed.
//
// The payload is digits only, so the symbol stays small: a version digit;
// company, plan parameter, sequence, session and page, each as its digit
// count (0 for ten) and its digits; the date as YYYYMMDD; the checksum as
// four digits; and a check digit over all the others.
#include "clib/Export.h"
#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <optional>

namespace zrep {

struct PreparedPage;

// Where the painter draws the symbol: its left edge from the paper's left,
// its bottom edge from the paper's bottom, and its side (quiet zone not
// included), in mm. In the 10 mm bottom margin of the sheet, below every
// view, a version 1 symbol has modules of 0.36 mm (2.8 pixels at 200 dpi).
// It stands in the middle of the margin: a sheet turned on the scanner
// moves its corners most, and may lose them.
inline constexpr double kPageCodeLeftMm = 101.25;
inline constexpr double kPageCodeBottomMm = 1.75;
inline constexpr double kPageCodeSideMm = 7.5;

struct ZAFREL_GNPROCE_EXPORT PageCode {
    qint64 Company = 0, Parameter = 0, Sequence = 0, Session = 0;
    QDate Date;
    int Page = 0;      // 1-based, within its sheet
    int Checksum = 0;  // 0..9999, of the page's attendee numbers

    // Empty when a value cannot be written (negative, over ten digits, a
    // date outside the years 1..9999).
    QByteArray Payload() const;
    // The code a payload holds; none when it is not one of these codes or
    // its check digit does not match.
    static std::optional<PageCode> FromPayload(const QByteArray& payload);

    // The checksum of the numbers printed on a page, in their order.
    static int ChecksumOf(const QStringList& numbers);
    // The texts of the views named `view`, in drawing order.
    static QStringList NumbersOn(const PreparedPage& page, const QString& view);

    bool operator==(const PageCode&) const = default;
};

}  // namespace zrep
