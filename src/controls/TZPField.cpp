#include "controls/TZPField.h"
#include "controls/ZGlyphs.h"

TZPField::TZPField(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setIcon(LookupGlyph());
    setIconSize(QSize(20, 20));
    // The lookup must not steal the focus from the field the user is editing.
    setFocusPolicy(Qt::NoFocus);
}
