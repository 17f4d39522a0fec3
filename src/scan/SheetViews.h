#pragma once
// The views of the attendance sheet's attendee row that a scan is read by
// (the template's names, src/plugin/DRuZeduz/frxRptRuZeduz.json).
#include <QString>

namespace zscan {

inline const QString kRowBand = QStringLiteral("DetailData1");
inline const QString kRowNumberView = QStringLiteral("SysMemo1");  // the running number
inline const QString kNameView = QStringLiteral("Memo32");
inline const QString kIdView = QStringLiteral("Memo33");         // what the page's code sums
inline const QString kSignatureView = QStringLiteral("Memo35");  // «33. Firmas»

}  // namespace zscan
