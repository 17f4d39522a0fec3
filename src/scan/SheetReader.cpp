#include "scan/SheetReader.h"

#include "clib/Exceptions.h"
#include "scan/Ink.h"
#include "scan/Placement.h"
#include "scan/SheetModel.h"

namespace zscan {

const QString kMsgCodeNotSquare = QStringLiteral("el código de la hoja está deformado");
const QString kMsgLinesNotFound =
    QStringLiteral("las líneas de la hoja no están donde su código las pone (se encontró el %1 %)");

std::optional<TCodeOnPage> FindPageCode(const QImage& gray)
{
    for (const TFoundCode& f : FindCodes(gray))
        if (const std::optional<zrep::PageCode> code = zrep::PageCode::FromPayload(f.Payload))
            return TCodeOnPage{f, *code};
    return std::nullopt;
}

TPageReading ReadPage(const QImage& gray, const TCodeOnPage& code, const zrep::PreparedPage& page)
{
    const TInk ink(gray, ScaleOfCode(code.Found) / zrep::kPageCodeSideMm);
    const QPointF codeTopLeft(zrep::kPageCodeLeftMm, page.Height - zrep::kPageCodeBottomMm - zrep::kPageCodeSideMm);
    const std::optional<TPlacement> place =
        PlacePage(ink, TSheetModel::Of(page), code.Found, codeTopLeft, zrep::kPageCodeSideMm);
    if (!place) throw Exception(kMsgCodeNotSquare);
    if (place->LinesFound < kLinesNeeded) throw Exception(kMsgLinesNotFound.arg(int(place->LinesFound * 100)));
    return {ReadRows(ink, *place, page), place->LinesFound};
}

}  // namespace zscan
