#include "report/PrintChoices.h"

#include "clib/Exceptions.h"

#include <QRegularExpression>
#include <algorithm>

namespace zrep {
namespace {

const QString kMsgNotAList =
    QStringLiteral("«%1» no es una lista de páginas: separe con comas las páginas y los intervalos, y una con un "
                   "guion la primera y la última página de cada intervalo (por ejemplo 1-3,7).");
const QString kMsgBackwards = QStringLiteral("El intervalo «%1» termina antes de empezar: escríbalo como %2-%3.");
const QString kMsgNoSuchPage = QStringLiteral("La hoja tiene %1; no tiene la página %2.");
const QString kOnePage = QStringLiteral("1 página");
const QString kPages = QStringLiteral("%1 páginas");
const QString kMsgNoOdd = QStringLiteral("Entre las páginas elegidas no hay ninguna impar.");
const QString kMsgNoEven = QStringLiteral("Entre las páginas elegidas no hay ninguna par.");

// Options the page choice stands for: CUPS would apply them to our pages again.
const char* const kPageOptions[] = {"page-ranges", "page-set"};

QString pagesText(int n) { return n == 1 ? kOnePage : kPages.arg(n); }

void checkPage(int page, int pageCount)
{
    if (page < 1 || page > pageCount) throw Exception(kMsgNoSuchPage.arg(pagesText(pageCount)).arg(page));
}

std::vector<int> listedPages(const QString& text, int pageCount)
{
    static const QRegularExpression item(u"^\\s*(\\d{1,9})\\s*(?:-\\s*(\\d{1,9})\\s*)?$"_qs);
    const QString typed = text.trimmed();
    const QStringList items = typed.split(u',');
    std::vector<int> pages;
    for (const QString& it : items) {
        const QRegularExpressionMatch m = item.match(it);
        if (!m.hasMatch()) throw Exception(kMsgNotAList.arg(typed));
        const int first = m.captured(1).toInt();
        const int last = m.capturedLength(2) ? m.captured(2).toInt() : first;
        if (last < first) throw Exception(kMsgBackwards.arg(it.trimmed()).arg(last).arg(first));
        checkPage(first, pageCount);
        checkPage(last, pageCount);
        for (int p = first; p <= last; ++p) pages.push_back(p);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

}  // namespace

std::vector<int> ChosenPages(const TPageChoice& choice, int pageCount)
{
    std::vector<int> pages;
    switch (choice.Range) {
    case TPageRange::All:
        for (int p = 1; p <= pageCount; ++p) pages.push_back(p);
        break;
    case TPageRange::FromTo: {
        const int from = std::min(choice.From, choice.To), to = std::max(choice.From, choice.To);
        checkPage(from, pageCount);
        checkPage(to, pageCount);
        for (int p = from; p <= to; ++p) pages.push_back(p);
        break;
    }
    case TPageRange::List: pages = listedPages(choice.List, pageCount); break;
    case TPageRange::Current:
        checkPage(choice.Current, pageCount);
        pages.push_back(choice.Current);
        break;
    }
    if (choice.Range != TPageRange::Current && choice.Set != TPageSet::All) {
        const int keep = choice.Set == TPageSet::Odd ? 1 : 0;
        std::erase_if(pages, [keep](int p) { return p % 2 != keep; });
        if (pages.empty()) throw Exception(choice.Set == TPageSet::Odd ? kMsgNoOdd : kMsgNoEven);
    }
    if (choice.Reverse) std::reverse(pages.begin(), pages.end());
    return pages;
}

TJobOptions DialogCupsOptions(const QStringList& qtOptions)
{
    TJobOptions options;
    for (qsizetype i = 0; i + 1 < qtOptions.size(); i += 2) {
        const QByteArray name = qtOptions[i].toUtf8(), value = qtOptions[i + 1].toUtf8();
        if (name.isEmpty() || value.isEmpty()) continue;
        if (std::any_of(std::begin(kPageOptions), std::end(kPageOptions), [&](const char* o) { return name == o; }))
            continue;
        options.append({name, value});
    }
    return options;
}

TJobOptions JobOptions(const TPrintChoices& choices, const QByteArray& media)
{
    TJobOptions options;
    auto set = [&options](const QByteArray& name, const QByteArray& value) {
        options.removeIf([&](const auto& o) { return o.first == name; });
        options.append({name, value});
    };
    for (const auto& [name, value] : choices.Other) set(name, value);
    set("copies", QByteArray::number(std::max(choices.Copies, 1)));
    if (choices.Copies > 1)
        set("multiple-document-handling",
            choices.Collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies");
    set("sides",
        choices.Sides == TSides::LongEdge        ? "two-sided-long-edge"
            : choices.Sides == TSides::ShortEdge ? "two-sided-short-edge"
                                                 : "one-sided");
    if (choices.Color) set("print-color-mode", *choices.Color ? "color" : "monochrome");
    set("media", media);
    return options;
}

}  // namespace zrep
