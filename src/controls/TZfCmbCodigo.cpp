#include "controls/TZfCmbCodigo.h"

TZfCmbCodigo::TZfCmbCodigo(QWidget* parent) : QComboBox(parent) {}

QString TZfCmbCodigo::CodigoActual() const
{
    const int i = currentIndex();
    return i >= 0 && i < Codigos.size() ? Codigos[i] : QString();
}
