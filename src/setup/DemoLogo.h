#pragma once
// The demonstration companies' logos, drawn here (our own art) as PNG bytes.
#include <QByteArray>
#include <QColor>
#include <QString>

// A wide logo: an emblem in `color` and, when a GUI application is running
// (fonts need one), the company's initials and name.
QByteArray DrawDemoLogo(const QString& initials, const QString& name, QColor color);
