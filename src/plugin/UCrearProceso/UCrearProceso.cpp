#include "plugin/UCrearProceso/UCrearProceso.h"

#include "clib/Application.h"
#include "clib/Strings.h"
#include "framework/Ugnproce.h"
#include "plugin/DLLUFORM/DLLUFORM.h"
#include "plugin/DRuZeduz/DRuZeduz.h"
#include "plugin/DRuZeduz/DRuZeduzInstance.h"
#include "plugin/UCrearProceso/ParametrosHost.h"
#include "plugin/URuZeduz/URuZeduz.h"

#include <QPointer>

namespace {
// The bridge's own reference to the form it returned the handle of.
QPointer<TFrmRuZeduz> form;

QString text(const char16_t* s) { return QString::fromUtf16(s); }
}  // namespace

std::uintptr_t LoadModule(const TLoadArgs& a)
{
    if (form || DtmRuZeduz || Captura) UnloadModule();

    gStParSrv = a.Servidor;
    gStParUsu = a.Usuario;
    gStParPas = a.Clave;
    gStParEmp = a.Empresa;
    gStParHpv = a.ParamHost;
    gStAliasCnx = a.Alias;
    if (!Trim(gStParHpv).isEmpty()) ParseParameterString(gStParHpv);
    gStProtocolo = a.Protocolo;
    gStServerGUID = text(kServerGUID);
    gStServerName = text(kServerName);
    gStServerGUIDNet = text(kServerGUIDNet);
    gStServerNameNet = text(kServerNameNet);
    gStPublicKeyToken = text(kPublicKeyToken);
    // "version;date[;ignored]"; without a ";" the whole text is the version.
    const QStringList parts = a.Version.split(u';');
    gStVersionCliente = parts.value(0);
    gStFechaCliente = parts.value(1);

    try {
        DtmRuZeduz = Application.CreateForm<TDtmRuZeduz>(QStringLiteral("DtmRuZeduz"));
        FrmRuZeduz = Application.CreateForm<TFrmRuZeduz>(QStringLiteral("FrmRuZeduz"));
        form = FrmRuZeduz;
        Captura = Application.CreateForm<TCaptura>(QStringLiteral("Captura"));
    } catch (...) {
        UnloadModule();
        throw;
    }
    return static_cast<std::uintptr_t>(form->winId());
}

void UnloadModule()
{
    if (form) {
        form->close();
        Application.Destroy(form.data());
    }
    if (Captura) Application.Destroy(Captura);
    if (DtmRuZeduz) Application.Destroy(DtmRuZeduz);
    // Cleared so that a second unload, or a resize after it, finds nothing.
    form = nullptr;
    FrmRuZeduz = nullptr;
    Captura = nullptr;
    DtmRuZeduz = nullptr;
}

void ResizeModule(int width, int height)
{
    if (form) form->CambiarTamano(width, height);
}

void ResizeModuleHeight(int height)
{
    if (form) form->CambiarAltura(height);
}

void ResizeModule(const QString& width, const QString& height)
{
    const int w = StrToInt(width);
    const int h = StrToInt(height);
    ResizeModule(w, h);
}

TFrmRuZeduz* LoadedForm() { return form.data(); }
