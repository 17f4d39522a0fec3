#pragma once
// The suite's mark shown in the base form's corner, drawn at run time.
#include <QPixmap>
#include <QSize>

QPixmap ZafrelLogo(const QSize& size);
