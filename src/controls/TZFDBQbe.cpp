#include "controls/TZFDBQbe.h"

#include "clib/Application.h"
#include "clib/Dispatch.h"
#include "clib/Strings.h"
#include "controls/TZQbeConsulta.h"
#include "dataset/DataSet.h"
#include "dataset/RemoteDataSet.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

const char* const TZFDBQbe::kDialogName = "ZQbeEntrada";

namespace {
const QString kTituloEntrada = QStringLiteral("Consulta por ejemplo");
const QString kAyudaTexto = QStringLiteral("comienza por");
const QString kAyudaIgual = QStringLiteral("igual a");

// Columns are known only while the dataset is open; a closed dataset is opened
// on its base query with no rows, which costs one round trip and no data.
const QString kSinFilas = QStringLiteral("SELECT * FROM (%1) Q WHERE 1=0");
}  // namespace

TZFDBQbe::TZFDBQbe(QWidget* parent) : QToolButton(parent)
{
    setText(QStringLiteral("Query"));
    setToolTip(QStringLiteral("Query By Example"));
    connect(this, &QToolButton::clicked, this, Guarded([this] { Entrada(); }));
}

void TZFDBQbe::SetDataset(SClientDataSet* ds)
{
    if (ds != ds_) conditions_.clear();
    ds_ = ds;
    base_ = ds_ ? ds_->CommandText() : QString();
    lastRun_.clear();
}

void TZFDBQbe::Inicializar(bool abrir)
{
    if (!ds_) return;
    // A caller that set a new command text starts a new base; the text this
    // button put there itself is no base.
    if (ds_->CommandText() != lastRun_ || lastRun_.isEmpty()) base_ = ds_->CommandText();
    if (Limpiar) conditions_.clear();
    if (abrir) Zquery(QString());
}

void TZFDBQbe::Zquery(const QString& suffix)
{
    if (!ds_) return;
    TZQbeConsulta q;
    if (!suffix.isEmpty()) q.Texto = base_ + suffix;
    else
        q = TZQbeConsulta::Construir(base_, conditions_, SQLUpperCase, FormatoFecha);
    ds_->Close();
    ds_->SetCommandText(q.Texto);
    lastRun_ = q.Texto;
    for (const TZQbeConsulta::Valor& v : q.Valores) {
        TParam& p = ds_->ParamByName(v.Nombre);
        switch (v.Tipo) {
        case TFieldType::Smallint:
        case TFieldType::Integer: p.SetAsInteger(v.Dato.toInt()); break;
        case TFieldType::Float: p.SetAsFloat(v.Dato.toDouble()); break;
        case TFieldType::DateTime: p.SetAsDateTime(v.Dato.toDateTime()); break;
        case TFieldType::String:
        case TFieldType::Blob: p.SetAsString(v.Dato.toString()); break;
        }
    }
    ds_->Open();
}

bool TZFDBQbe::Entrada()
{
    if (!ds_) return false;
    if (!ds_->Active()) {
        ds_->SetCommandText(kSinFilas.arg(base_));
        lastRun_ = ds_->CommandText();
        ds_->Open();
    }

    QDialog dialog(window());
    dialog.setObjectName(QString::fromLatin1(kDialogName));
    dialog.setWindowTitle(kTituloEntrada);
    auto* form = new QFormLayout;
    QList<QPair<TField*, QLineEdit*>> edits;
    for (TField* f : ds_->Fields()) {
        if (f->Calculated() || f->DataType() == TFieldType::Blob) continue;
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(f->FieldName());
        if (f->DataType() == TFieldType::DateTime) edit->setPlaceholderText(FormatoFecha);
        else
            edit->setPlaceholderText(f->DataType() == TFieldType::String ? kAyudaTexto : kAyudaIgual);
        for (const TZQbeCondicion& c : conditions_)
            if (c.Campo.compare(f->FieldName(), Qt::CaseInsensitive) == 0) edit->setText(c.Texto);
        form->addRow(new QLabel(f->DisplayLabel(), &dialog), edit);
        edits.append({f, edit});
    }
    auto* holder = new QWidget;
    holder->setLayout(form);
    auto* scroll = new QScrollArea(&dialog);
    scroll->setWidgetResizable(true);
    scroll->setWidget(holder);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(scroll);
    layout->addWidget(buttons);

    if (Application.ExecModal(&dialog) != QDialog::Accepted) return false;
    QList<TZQbeCondicion> entered;
    for (const auto& [field, edit] : edits)
        if (!Trim(edit->text()).isEmpty()) entered.append({field->FieldName(), field->DataType(), edit->text()});
    // Convert before anything changes, so a mistyped value keeps the rows shown.
    TZQbeConsulta::Construir(base_, entered, SQLUpperCase, FormatoFecha);
    conditions_ = entered;
    if (Refrescar) Zquery(QString());
    return true;
}
