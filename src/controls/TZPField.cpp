#include "TZPField.h"

TZPField::TZPField(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    // The lookup must not steal the focus from the field the user is editing.
    setFocusPolicy(Qt::NoFocus);
}
