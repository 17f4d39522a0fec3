#include "framework/SpanishInterface.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFont>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

const QString kOwnCatalogue = QStringLiteral(":/framework/zafrel_es.ts");

// The messages of a Qt Linguist source file (.ts), read as they stand: no
// build step turns them into a .qm file, and the few texts stay readable
// and editable with Linguist.
class TsTranslator : public QTranslator {
public:
    explicit TsTranslator(QObject* parent) : QTranslator(parent) {}

    bool Load(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        QXmlStreamReader xml(&file);
        QString context, source, comment, translation;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto name = xml.name();
                if (name == QLatin1String("context")) context.clear();
                else if (name == QLatin1String("message"))
                    source.clear(), comment.clear(), translation.clear();
                else if (name == QLatin1String("name"))
                    context = xml.readElementText();
                else if (name == QLatin1String("source"))
                    source = xml.readElementText();
                else if (name == QLatin1String("comment"))
                    comment = xml.readElementText();
                else if (name == QLatin1String("translation"))
                    translation = xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("message") && !translation.isEmpty()) {
                messages_.insert(key(context, source, comment), translation);
            }
        }
        return !xml.hasError() && !messages_.isEmpty();
    }

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int) const override
    {
        return messages_.value(
            key(QString::fromUtf8(context), QString::fromUtf8(sourceText), QString::fromUtf8(disambiguation)));
    }
    bool isEmpty() const override { return messages_.isEmpty(); }

private:
    static QString key(const QString& context, const QString& source, const QString& comment)
    {
        return context + QChar(0x1f) + source + QChar(0x1f) + comment;
    }
    QHash<QString, QString> messages_;
};

// The date and size columns of a file dialog, written with the default
// (Spanish) locale instead of the system's.
class SpanishFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        // Columns of QFileSystemModel: name, size, type, date modified.
        if (index.column() == 3) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        if (index.column() == 1 && !files->isDir(source)) return QLocale().formattedDataSize(files->size(source));
        return QIdentityProxyModel::data(index, role);
    }
};

// Gives every widget-drawn file dialog the Spanish columns when it shows.
class FileDialogWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog && !dialog->proxyModel())
                dialog->setProxyModel(new SpanishFileColumns(dialog));
        return false;
    }
};

}  // namespace

void InstallSpanishInterface()
{
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;

    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    auto* qt = new QTranslator(qApp);
    if (qt->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qApp->installTranslator(qt);
    auto* own = new TsTranslator(qApp);
    if (own->Load(kOwnCatalogue)) qApp->installTranslator(own);
    qApp->installEventFilter(new FileDialogWatcher(qApp));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}
