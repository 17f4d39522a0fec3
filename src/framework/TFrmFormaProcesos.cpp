#include "framework/TFrmFormaProcesos.h"

#include "clib/Application.h"
#include "clib/Dispatch.h"
#include "clib/Strings.h"
#include "controls/TZFDBQbe.h"
#include "controls/TZNotas.h"
#include "controls/TZPField.h"
#include "dataset/DCOMConnection.h"
#include "dataset/DataSet.h"
#include "dataset/DataSource.h"
#include "dataset/RemoteDataSet.h"
#include "framework/RptPreview.h"
#include "framework/SpanishInterface.h"
#include "framework/Ugnproce.h"
#include "framework/WindowCare.h"
#include "framework/ZafrelLogo.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kProviderEmpresas = QStringLiteral("DtsPGnEmpre");
const QString kProviderAuxiliar = QStringLiteral("DtsPAuxiliar");

// The forms were laid out for "MS Sans Serif" at 11 pixels (8 points at 96
// dots per inch), a text 14 pixels high.
constexpr int kFontPixels = 11;
const QString kFontFamily = QStringLiteral("MS Sans Serif");

// Group boxes draw their caption on the frame line, half a text line below
// their top, as the forms' controls expect: the first control of a box sits
// 16 pixels below its top edge, under the caption.
const QString kGroupBoxStyle =
    QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
                   "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px;"
                   " padding: 0px 2px; background-color: palette(window); }");

// A closed list changes by a deliberate choice only: a wheel turned over
// it, focused or not, scrolls what holds it instead of changing its value
// (the open list's own view still takes the wheel).
class NoWheelOnClosedList : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel) return false;
        // Refused here, the wheel goes on to the parents.
        event->ignore();
        return true;
    }
};

QFrame* panel(QWidget* parent, const char* name, const QRect& geometry, QFrame::Shadow shadow = QFrame::Raised)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::StyledPanel);
    p->setFrameShadow(shadow);
    p->setGeometry(geometry);
    return p;
}

}  // namespace

TFrmFormaProcesos::TFrmFormaProcesos(QWidget* parent) : QWidget(parent)
{
    InstallSpanishInterface();
    InstallWindowCare();
    QFont f(kFontFamily);
    f.setPixelSize(kFontPixels);
    setFont(f);
    // Client area of 743 pixels at 96 dpi; the derived form's controls sit in
    // PnlCliente, under the company band.
    resize(743, 446);

    GridPanel1 = panel(this, "GridPanel1", QRect(0, 0, 743, 61));
    PnlMenu = panel(GridPanel1, "PnlMenu", QRect(0, 0, 556, 61));
    PnlZafrel = panel(GridPanel1, "PnlZafrel", QRect(557, 0, 186, 61));
    ImgZafrel = new QLabel(PnlZafrel);
    ImgZafrel->setObjectName(QStringLiteral("ImgZafrel"));
    ImgZafrel->setGeometry(2, 2, 181, 57);
    ImgZafrel->setPixmap(ZafrelLogo(QSize(181, 57)));
    ImgZafrel->setScaledContents(true);

    LblEmpresa = new QLabel(QStringLiteral("Empresa"), PnlMenu);
    LblEmpresa->setObjectName(QStringLiteral("LblEmpresa"));
    LblEmpresa->setGeometry(32, 8, 200, 14);
    cmbEmpresa = new QComboBox(PnlMenu);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setGeometry(32, 24, 420, 22);
    cmbEmpresa->setFocusPolicy(Qt::StrongFocus);
    KeepWheelOff(cmbEmpresa);
    LblEmpresa->setBuddy(cmbEmpresa);

    PnlCliente = panel(this, "PnlCliente", QRect(0, 61, 743, 345), QFrame::Plain);
    PnlCliente->setFrameShape(QFrame::NoFrame);
    PnlOkCancel = panel(PnlCliente, "PnlOkCancel", QRect(230, 298, 283, 43));
    BitBtnAcepta = new QPushButton(QStringLiteral("&Aceptar"), PnlOkCancel);
    BitBtnAcepta->setObjectName(QStringLiteral("BitBtnAcepta"));
    BitBtnAcepta->setGeometry(81, 6, 121, 31);

    // The status band: the status text above the progress bar, both inside
    // the band's frame whatever widths a derived form gives them (the bar a
    // pixel in from either side of the band).
    Panel3 = panel(this, "Panel3", QRect(7, 406, 729, 40));
    PnlStatus = new QLabel(Panel3);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    PnlStatus->setGeometry(0, 2, 729, 18);
    PnlStatus->setIndent(6);
    ProgressBar1 = new QProgressBar(Panel3);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(1, 22, 727, 14);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    // Idle, the band shows nothing: the text while there is one, the bar
    // while work is under way.
    PnlStatus->hide();
    ProgressBar1->hide();
    Panel3->hide();
    connect(ProgressBar1, &QProgressBar::valueChanged, ProgressBar1, [this](int value) {
        ProgressBar1->setVisible(value > ProgressBar1->minimum());
        Panel3->setVisible(!PnlStatus->isHidden() || !ProgressBar1->isHidden());
    });

    DCOMCnction = new SDCOMConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));

    QryAuxiliar = new SClientDataSet(this);
    QryAuxiliar->setObjectName(QStringLiteral("QryAuxiliar"));
    QryAuxiliar->ProviderName = kProviderAuxiliar;
    QryAuxiliar->RemoteServer = DCOMCnction;

    DtsQbe = new TDataSource(this);
    DtsQbe->setObjectName(QStringLiteral("DtsQbe"));
    ZFDBQbe1 = new TZFDBQbe(this);
    ZFDBQbe1->setObjectName(QStringLiteral("ZFDBQbe1"));
    ZFDBQbe1->hide();

    NotasZafrel = new TZNotas(this);
    NotasZafrel->setObjectName(QStringLiteral("NotasZafrel"));

    connect(cmbEmpresa, &QComboBox::currentIndexChanged, this, Guarded([this] { cmbEmpresaChange(cmbEmpresa); }));
    connect(BitBtnAcepta, &QPushButton::clicked, this, Guarded([this] { BitBtnAceptaClick(BitBtnAcepta); }));
}

TFrmFormaProcesos::~TFrmFormaProcesos() = default;

void TFrmFormaProcesos::DoCreate()
{
    // Set once every control of the derived form exists: Qt gives a widget
    // created under a parent with a style sheet the application's font
    // instead of the form's.
    PnlCliente->setStyleSheet(kGroupBoxStyle);
    FormCreate(this);
}

void TFrmFormaProcesos::FormCreate(QObject*)
{
    gStDriver = DriverForProtocol(gStProtocolo);
    DCOMCnction->SetParams({gStProtocolo, gStParSrv, gStParUsu, gStParPas});
    for (TZPField* lookup : findChildren<TZPField*>()) lookup->RemoteServer = DCOMCnction;
    fillCompanies();
    selectSessionCompany();
}

void TFrmFormaProcesos::cmbEmpresaChange(QObject*)
{
    if (cmbEmpresa->currentIndex() >= 0) Application.Tag = cmbEmpresa->currentData().toInt();
}

void TFrmFormaProcesos::BitBtnAceptaClick(QObject*) {}

void TFrmFormaProcesos::ShowStatus(const QString& text)
{
    PnlStatus->setText(text);
    PnlStatus->setVisible(!text.isEmpty());
    Panel3->setVisible(!PnlStatus->isHidden() || !ProgressBar1->isHidden());
}

void TFrmFormaProcesos::KeepWheelOff(QComboBox* list) { list->installEventFilter(new NoWheelOnClosedList(list)); }

void TFrmFormaProcesos::CambiarTamano(int width, int height) { resize(width, height); }

void TFrmFormaProcesos::CambiarAltura(int height) { resize(width(), height); }

void TFrmFormaProcesos::PqAsignarRptPreview(const QList<QObject*>& components) { AssignRptPreview(components); }

void TFrmFormaProcesos::fillCompanies()
{
    SClientDataSet companies;
    companies.ProviderName = kProviderEmpresas;
    companies.RemoteServer = DCOMCnction;
    companies.Open();
    QSignalBlocker block(cmbEmpresa);
    cmbEmpresa->clear();
    for (companies.First(); !companies.Eof(); companies.Next()) {
        const int code = companies.FieldByName(QStringLiteral("COD_EMPR"))->AsInteger();
        const QString name = Trim(companies.FieldByName(QStringLiteral("NOM_EMPR"))->AsString());
        cmbEmpresa->addItem(QStringLiteral("%1 - %2").arg(code).arg(name), code);
    }
}

void TFrmFormaProcesos::selectSessionCompany()
{
    // The host's company; a text that is no number selects the first company.
    bool ok = false;
    const int code = Trim(gStParEmp).toInt(&ok);
    int index = ok ? cmbEmpresa->findData(code) : 0;
    if (ok) Application.Tag = code;
    {
        QSignalBlocker block(cmbEmpresa);
        cmbEmpresa->setCurrentIndex(index);
    }
    // The same handler a user's choice runs, so the derived form's company
    // datasets are open before the first Accept.
    cmbEmpresaChange(cmbEmpresa);
}
