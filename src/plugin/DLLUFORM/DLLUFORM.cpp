#include "plugin/DLLUFORM/DLLUFORM.h"

#include "ui_DLLUFORM.h"

#include "clib/Application.h"
#include "clib/Dispatch.h"
#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"
#include "clib/Strings.h"
#include "controls/TZFDBQbe.h"
#include "controls/TZNavegador.h"
#include "controls/TZPField.h"
#include "controls/TZafrelDBgrid.h"
#include "controls/TZfCmbCodigo.h"
#include "dataset/DCOMConnection.h"
#include "dataset/DataSet.h"
#include "dataset/DataSource.h"
#include "dataset/RemoteDataSet.h"
#include "framework/SpanishInterface.h"
#include "framework/WindowCare.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TCaptura* Captura = nullptr;
bool gBoAceptado = false;
QStringList gSlTitulos;
QString gStBusqueda;

namespace {
const QString kErrorVariables = QStringLiteral("[Error en VARIABLES][Linea (%1) vacia ]");
const QString kErrorTitulos = QStringLiteral("[Error en TITULOS][Falta definicion de titulos]");
const QString kProveedor = QStringLiteral("DtsPTemporal");
const QString kFormatoFechaPorOmision = QStringLiteral("dd/MM/yyyy");
const QString kVacioConWhere = QStringLiteral(" AND 1=0");
const QString kVacioSinWhere = QStringLiteral(" WHERE 1=0");
const QString kVersion = QStringLiteral("Versión %1.0 %2");
// The version label is written anew at every showing and may be longer than
// its design text: it spans its panel, centred, so no text is cut.
constexpr int kMargenVersion = 2;
// Font heights of the resource, in pixels: the dialog's and the label's.
constexpr int kFuenteDialogo = 11;
constexpr int kFuenteVersion = 9;
// The dialog's design size; on a smaller screen its contents scroll.
constexpr QSize kTamanoDiseno(721, 409);
const QString kAyudaBuscarValor = QStringLiteral("Buscar el valor (Intro en «Busqueda por Valor»)");

// The search text as a value of the column's type, or an invalid variant when
// it does not convert.
QVariant searchValue(const QString& text, TFieldType type)
{
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer: try { return StrToInt(text);
        } catch (const EConvertError&) {
            return {};
        }
    case TFieldType::Float: {
        QString t = Trim(text);
        t.replace(u',', u'.');
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case TFieldType::DateTime: {
        QDate d;
        return TryStrToDate(Trim(text), d) ? QVariant(CalendarDateTime(d)) : QVariant();
    }
    case TFieldType::String:
    case TFieldType::Blob: return text;
    }
    return {};
}
}  // namespace

TCaptura::TCaptura(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TCaptura>())
{
    InstallSpanishInterface();
    InstallWindowCare();
    ui->setupUi(this);
    QFont dialogo = font();
    dialogo.setPixelSize(kFuenteDialogo);
    setFont(dialogo);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The controls keep their design places on a page of the design size,
    // which scrolls when the screen is smaller than the dialog; the page
    // follows the keyboard focus, and the scroll area is no stop itself.
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("Contenido"));
    pagina->setFixedSize(kTamanoDiseno);
    const QList<QWidget*> controles = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* c : controles) {
        const bool hidden = c->isHidden();
        c->setParent(pagina);
        c->setVisible(!hidden);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ContenidoSA"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(pagina);
    auto* marco = new QVBoxLayout(this);
    marco->setContentsMargins(0, 0, 0, 0);
    marco->addWidget(scroll);
    setMinimumSize(0, 0);
    setMaximumSize(kTamanoDiseno);
    resize(kTamanoDiseno);

    Label3 = ui->Label3;
    CmbCampos = ui->CmbCampos;
    Label4 = ui->Label4;
    edtBusqueda = ui->edtBusqueda;
    Label5 = ui->Label5;
    edtValor = ui->edtValor;
    SpeedButton1 = ui->SpeedButton1;
    DBGrid1 = ui->DBGrid1;
    ZNavegador1 = ui->ZNavegador1;
    Panel2 = ui->Panel2;
    BitBtnAceptar = ui->BitBtnAceptar;
    BitBtn2 = ui->BitBtn2;
    ZFDBQbe1 = ui->ZFDBQbe1;
    BitBtn3 = ui->BitBtn3;
    sistemas = ui->sistemas;
    ImgZafrel = ui->ImgZafrel;
    LblVersion = ui->LblVersion;

    CdsTmp = new SClientDataSet(this);
    CdsTmp->setObjectName(QStringLiteral("CdsTmp"));
    CdsTmp->ProviderName = kProveedor;
    CdsTmp->StoreDefs = true;
    CdsTmp->Company = 0;
    CdsTmp->SAuditFields = false;
    CdsTmp->AfterOpen = [this](TDataSet* ds) { CdsTmpAfterOpen(ds); };
    Datos1 = new TDataSource(this);
    Datos1->setObjectName(QStringLiteral("Datos1"));
    Datos1->SetDataSet(CdsTmp);

    DBGrid1->ColorFilaA = Qt::white;
    DBGrid1->ColorFilaB = palette().color(QPalette::ToolTipBase);
    DBGrid1->ColorFoco = palette().color(QPalette::Highlight);
    DBGrid1->SetDataSource(Datos1);
    ZNavegador1->SetDataSource(Datos1);
    ZNavegador1->SetVisibleButtons(TZNavegador::nbFirst | TZNavegador::nbPrior | TZNavegador::nbNext
                                   | TZNavegador::nbLast);
    ZNavegador1->SetFlat(true);
    ZFDBQbe1->PermiteFiltro = false;
    ZFDBQbe1->Refrescar = true;
    ZFDBQbe1->SQLUpperCase = true;
    ZFDBQbe1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ImgZafrel->setToolTip(QStringLiteral("Acerca de Zafrel"));
    // Names for a screen reader: each control its label's, the value
    // search button its tooltip's, the grid the lookup's caption (set at
    // every opening).
    Label3->setBuddy(CmbCampos);
    Label4->setBuddy(edtBusqueda);
    Label5->setBuddy(edtValor);
    SpeedButton1->setToolTip(kAyudaBuscarValor);
    SpeedButton1->setAccessibleName(kAyudaBuscarValor);
    ZFDBQbe1->setAccessibleName(ZFDBQbe1->toolTip());
    // The query by example is a stop of the keyboard like the buttons
    // beside it.
    ZFDBQbe1->setFocusPolicy(Qt::StrongFocus);
    QFont version = LblVersion->font();
    version.setPixelSize(kFuenteVersion);
    LblVersion->setFont(version);
    LblVersion->setGeometry(kMargenVersion, LblVersion->y(), sistemas->width() - 2 * kMargenVersion,
                            LblVersion->height());
    BitBtnAceptar->setEnabled(false);

    // Aceptar's handler runs before the button ends the dialog, so the dialog
    // ends with OK also when the transfer stopped early.
    connect(BitBtnAceptar, &QPushButton::clicked, this, Guarded([this] { BitBtnAceptarClick(BitBtnAceptar); }));
    connect(BitBtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &TZafrelDBgrid::DblClick, this, Guarded([this] { DBGrid1DblClick(DBGrid1); }));
    connect(CmbCampos, &QComboBox::activated, this, Guarded([this] { CmbCamposClick(CmbCampos); }));
    connect(edtBusqueda, &QLineEdit::textChanged, this, Guarded([this] { edtBusquedaChange(edtBusqueda); }));
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(SpeedButton1); }));
    connect(Datos1, &TDataSource::DataChanged, this, Guarded([this] { Datos1DataChange(Datos1, nullptr); }));
    edtBusqueda->installEventFilter(this);
    edtValor->installEventFilter(this);
    connect(edtValor, &QLineEdit::textEdited, this, [this] { valorBuscado_ = false; });
}

TCaptura::~TCaptura()
{
    // The dataset's event refers to this dialog; it must not run while the
    // members go.
    CdsTmp->AfterOpen = nullptr;
    Datos1->SetDataSet(nullptr);
}

void TCaptura::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Dispatch([this] { FormShow(this); });
    settleFocus();
}

void TCaptura::settleFocus()
{
    // The focus of the last opening (Cancelar, for one) must not decide
    // what Enter does in this one.
    BitBtnAceptar->setDefault(true);
    aceptarLostFocus_ = false;
    if (BitBtnAceptar->isEnabled()) BitBtnAceptar->setFocus(Qt::OtherFocusReason);
    else
        DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TCaptura::enableAceptar(bool enabled)
{
    // Qt hands the focus of a widget that is turned off to the next one,
    // Cancelar, which would then take Enter as its own.
    if (!enabled && focusWidget() == BitBtnAceptar) {
        DBGrid1->setFocus(Qt::OtherFocusReason);
        aceptarLostFocus_ = true;
    }
    BitBtnAceptar->setEnabled(enabled);
    if (enabled && aceptarLostFocus_) {
        aceptarLostFocus_ = false;
        if (focusWidget() == DBGrid1) BitBtnAceptar->setFocus(Qt::OtherFocusReason);
    }
}

bool TCaptura::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the value search runs the search, as the button beside it
    // does; a second Enter, on the row it found, is the dialog's own and
    // accepts.
    if (watched == edtValor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !valorBuscado_ && !edtValor->text().isEmpty()) {
            valorBuscado_ = true;
            Dispatch([this] { SpeedButton1Click(SpeedButton1); });
            return true;
        }
    }
    if (watched == edtBusqueda && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty()) {
            QChar c = key->text().front();
            Dispatch([&] { edtBusquedaKeyPress(edtBusqueda, c); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCaptura::FormShow(QObject*)
{
    ZFDBQbe1->setAutoRaise(false);
    const QDateTime now = QDateTime::currentDateTime();
    LblVersion->setText(
        kVersion.arg(FormatDateTime(QStringLiteral("YY"), now), FormatDateTime(QStringLiteral("yyyy"), now)));
    if (FBoAbrir) ZFDBQbe1->Zquery(QString());
    else
        ZFDBQbe1->click();

    CmbCampos->clear();
    CmbCampos->Codigos.clear();
    const QList<TField*> fields = CdsTmp->Active() ? CdsTmp->Fields() : QList<TField*>();
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = fields[i]->FieldName();
        CmbCampos->Codigos.append(name);
        // A titles list shorter than the columns names the rest by field name.
        CmbCampos->addItem(i < gSlTitulos.size() ? gSlTitulos[i] : name);
    }
    CmbCampos->setCurrentIndex(CmbCampos->count() > 0 ? 0 : -1);
    edtBusqueda->clear();
    edtValor->clear();
    valorBuscado_ = false;
}

void TCaptura::DBGrid1DblClick(QObject*)
{
    if (!CdsTmp->Active() || CdsTmp->RecordCount() <= 0) return;
    BitBtnAceptarClick(BitBtnAceptar);
    reject();
    gBoAceptado = true;
}

void TCaptura::CmbCamposClick(QObject*)
{
    edtBusqueda->clear();
    edtValor->clear();
}

void TCaptura::edtBusquedaKeyPress(QObject*, QChar&) { gStBusqueda = edtBusqueda->text(); }

void TCaptura::edtBusquedaChange(QObject*)
{
    const QString text = edtBusqueda->text();
    if (text.isEmpty()) return;
    const int i = CmbCampos->currentIndex();
    if (i < 0 || i >= CmbCampos->Codigos.size() || !CdsTmp->Active()) return;
    const QString column = CmbCampos->Codigos[i];
    TField* field = CdsTmp->FieldByName(column);
    const QVariant value = searchValue(text, field->DataType());
    if (!value.isValid()) {
        edtBusqueda->setText(gStBusqueda);
        edtValor->clear();
        Abort();
    }
    CdsTmp->Locate(column, value, TLocateOptions{true, true});
}

void TCaptura::SpeedButton1Click(QObject*)
{
    gStBusqueda = edtBusqueda->text();
    edtBusqueda->setText(edtValor->text());
}

void TCaptura::BitBtnAceptarClick(QObject*)
{
    // A transfer that failed on a faulty variable leaves the dialog open; the
    // next one must not append its values to the first one's.
    FValores.clear();
    for (int i = 0; i < FVariables.size(); ++i) {
        FVariables[i] = Trim(FVariables[i]).toUpper();
        if (FVariables[i].isEmpty()) {
            Application.ShowMessage(kErrorVariables.arg(i + 1));
            return;
        }
        FValores.append(CdsTmp->FieldByName(FVariables[i])->AsString());
    }
}

void TCaptura::Datos1DataChange(QObject*, TField*) { enableAceptar(CdsTmp->Active() && CdsTmp->RecordCount() > 0); }

void TCaptura::CdsTmpAfterOpen(TDataSet* DataSet)
{
    if (!gSlTitulos.isEmpty() && gSlTitulos.size() != DataSet->FieldCount()) {
        Application.ShowMessage(kErrorTitulos);
    } else if (!gSlTitulos.isEmpty()) {
        for (int i = 0; i < DataSet->FieldCount(); ++i) DataSet->Fields()[i]->SetDisplayLabel(gSlTitulos[i]);
    }
    DBGrid1->Refrescar();
}

bool AbrirCapturaCampo(TZPField* field)
{
    Captura->FBoAbrir = field->Tag == 0;
    return AbrirCaptura(field->RemoteServer, field->SQL, field->Variables, field->Valores, field->Titulos,
                        field->Titulo);
}

bool AbrirCaptura(SDCOMConnection* remoteServer, const QStringList& sql, const QStringList& variables,
                  QStringList& valores, const QStringList& titulos, const QString& titulo)
{
    TCaptura* c = Captura;
    bool result = false;
    gBoAceptado = false;
    c->FVariables.clear();
    c->FValores.clear();
    c->FVariables.append(variables);
    c->setWindowTitle(titulo);
    c->DBGrid1->setAccessibleName(Trim(titulo));

    c->CdsTmp->Close();
    c->CdsTmp->RemoteServer = remoteServer;
    c->CdsTmp->SetCommandText(QString());
    QString text;
    for (const QString& line : sql) text += line + u'\n';
    c->CdsTmp->SetCommandText(text);
    c->ZFDBQbe1->SetDataset(c->CdsTmp);
    gSlTitulos = titulos;

    c->ZFDBQbe1->Tag = 0;
    for (const QString& line : sql) {
        if (line.toUpper().contains(QStringLiteral("WHERE"))) {
            c->ZFDBQbe1->Tag = 1;
            break;
        }
    }

    FormatSettings& fs = DefaultFormatSettings();
    if (Trim(fs.ShortDateFormat).isEmpty()) fs.ShortDateFormat = kFormatoFechaPorOmision;
    c->ZFDBQbe1->FormatoFecha = fs.ShortDateFormat;

    c->ZFDBQbe1->Limpiar = true;
    c->ZFDBQbe1->Inicializar(false);
    c->ZFDBQbe1->Zquery(c->ZFDBQbe1->Tag == 1 ? kVacioConWhere : kVacioSinWhere);
    c->DBGrid1->setEnabled(true);

    const int rc = Application.ExecModal(c);
    result = rc == QDialog::Accepted || gBoAceptado;

    if (!c->FValores.isEmpty()) {
        valores.clear();
        valores.append(c->FValores);
    }
    c->CdsTmp->Close();
    return result;
}
