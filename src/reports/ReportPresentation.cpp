/*
 * Reads a ReportDef and derives what the user sees: shaped grid columns, footer sums, row tones,
 * replacement cell texts and print texts. shapeColumns applies the filter's mode, then the format
 * rule, and clears the footers when the definition has none. reportFooter then sums the footer
 * columns of that column set over the result rows. rowTone and specialCellText each have a
 * ReportRows overload that wraps one row in a RowValue lambda, so a grid reading its own rows gets
 * the same answers.
 */
#include "ReportPresentation.h"

#include "DocumentKinds.h"
#include "Money.h"
#include "ReportQueries.h"

#include <cmath>

namespace {

bool sameField(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// Rules match substrings of the lowercased field name, and within one rule a later test overrides
// an earlier one: under SaleAmount, f_saleamount matches both tests and ends with st.qty.
void applyFormatRule(GridColumns& columns, FormatRule rule, const NumberFormats& st)
{
    for (GridColumn& c : columns) {
        const QString f = c.fieldName.toLower();
        switch (rule) {
        case FormatRule::PriceTotalAmount:
            if (f.contains(QLatin1String("_price"))) c.displayFormat = st.price;
            if (f.contains(QLatin1String("totalprice"))) c.displayFormat = st.total;
            if (f.contains(QLatin1String("amount"))) c.displayFormat = st.qty;
            break;
        case FormatRule::TotalOnly:
            if (f.contains(QLatin1String("totalprice"))) c.displayFormat = st.total;
            break;
        // These rules pass the column's current format to FieldFormatFor, together with the field
        // name and the rule's number.
        case FormatRule::FieldFormats1: c.displayFormat = FieldFormatFor(1, c.fieldName, c.displayFormat, st); break;
        case FormatRule::FieldFormats2: c.displayFormat = FieldFormatFor(2, c.fieldName, c.displayFormat, st); break;
        case FormatRule::FieldFormats3: c.displayFormat = FieldFormatFor(3, c.fieldName, c.displayFormat, st); break;
        case FormatRule::RateWgTh:
            if (f.contains(QLatin1String("rate")) || f.contains(QLatin1String("wg")) || f.contains(QLatin1String("th")))
                c.displayFormat = st.qty;
            break;
        case FormatRule::BeginEnterOutEnd:
            if (f.contains(QLatin1String("begin")) || f.contains(QLatin1String("enter")) || f.contains(QLatin1String("out"))
                || f.contains(QLatin1String("end")))
                c.displayFormat = st.total;
            break;
        case FormatRule::SaleAmount:
            if (f.contains(QLatin1String("sale"))) c.displayFormat = st.total;
            if (f.contains(QLatin1String("amount"))) c.displayFormat = st.qty;
            break;
        }
    }
}

// The first result field whose name matches decides. A field that is neither a quantity nor money
// leaves the alignment unchanged, and a column with no matching field is skipped.
void alignNumbers(GridColumns& columns, const QList<ReportField>& fields)
{
    for (GridColumn& c : columns)
        for (const ReportField& f : fields)
            if (sameField(f.name, c.fieldName)) {
                if (f.kind == FieldKind::Qty || f.kind == FieldKind::Money)
                    c.alignment = Qt::AlignRight | Qt::AlignVCenter;
                break;
            }
}

GridColumns reportColumns(const ReportDef& def, const ReportFilter& filter, const NumberFormats& formats)
{
    return shapeColumns(def, filter, def.columns, formats);
}

GridColumns shapeColumns(const ReportDef& def, const ReportFilter& filter, GridColumns cols,
                         const NumberFormats& formats)
{
    // Without a mode for this filter, the columns keep their shape. A mode with no field only
    // hides the party column. A mode with a field turns the party column into that field under the
    // mode's title and drops every column that is neither it nor in keptColumns, keeping the
    // original order.
    if (const ReportMode* m = def.mode(filter)) {
        const QString& party = def.modes->partyColumn;
        if (m->field.isEmpty()) {
            for (GridColumn& c : cols)
                if (sameField(c.fieldName, party))
                    c.visible = false;
        } else {
            GridColumns kept;
            for (GridColumn c : cols) {
                if (sameField(c.fieldName, party)) {
                    c.fieldName = m->field;
                    c.caption = m->title;
                    kept << c;
                } else if (def.modes->keptColumns.contains(c.fieldName, Qt::CaseInsensitive)) {
                    kept << c;
                }
            }
            cols = kept;
        }
    }
    applyFormatRule(cols, def.formats, formats);
    // A definition without a footer clears every column's footer type, so callers that use these
    // columns show no footer.
    if (!def.footer)
        for (GridColumn& c : cols)
            c.footerType = FooterType::None;
    return cols;
}

QList<QPair<QString, QVariant>> reportFooter(const ReportDef& def, const GridColumns& columns, const ReportRows& rows)
{
    QList<QPair<QString, QVariant>> footer;
    if (!def.footer)
        return footer;
    // A Text footer passes its fixed value. A Sum footer is added only when its field is in the
    // result, and other footer types are ignored.
    for (const GridColumn& c : columns) {
        if (c.footerType == FooterType::Text) {
            footer << qMakePair(c.fieldName, QVariant(c.footerValue));
            continue;
        }
        if (c.footerType != FooterType::Sum)
            continue;
        const int k = rows.column(c.fieldName);
        if (k < 0)
            continue;
        if (rows.fields[k].kind == FieldKind::Money) {
            // A sum, exact however far beyond the range of one amount it goes; one that no sum
            // holds shows empty rather than a wrong figure.
            Money sum;
            bool ok = true;
            // Once sumPlus reports failure, ok stays false and the remaining rows are not added,
            // so the footer holds a null QVariant.
            for (const QVariantList& r : rows.rows)
                if (ok)
                    sum = sum.sumPlus(r[k].value<Money>(), &ok);
            footer << qMakePair(c.fieldName, ok ? QVariant::fromValue(sum) : QVariant());
        } else {
            // Other kinds are summed as doubles and passed through normalizeValue as a quantity.
            double sum = 0;
            for (const QVariantList& r : rows.rows)
                sum += r[k].toDouble();
            footer << qMakePair(c.fieldName, normalizeValue(sum, FieldKind::Qty));
        }
    }
    return footer;
}

RowTone rowTone(const ReportDef& def, const ReportRows& rows, int row)
{
    return rowTone(def, row, [&rows, row](const QString& field) { return rows.value(row, field); });
}

RowTone rowTone(const ReportDef& def, int row, const RowValue& value)
{
    switch (def.rowRule) {
    case RowRule::Stripes:
        return row % 2 == 1 ? RowTone::Stripe : RowTone::Normal; // record numbers 2, 4, …
    case RowRule::Condition: {
        const RowCondition& c = def.toneWhen;
        // With rounded set, 0.5 becomes 0 and 1.5 becomes 2. With a limit of 0, a value of 0.4
        // rounds to 0, so it meets the rule only under the non-Below compare, which uses <=.
        double v = value(c.field).toDouble();
        if (c.rounded)
            v = std::nearbyint(v); // the default rounding mode: a half to the even one
        const bool meets = c.compare == RowCondition::Compare::Below ? v < c.limit : v <= c.limit;
        return meets ? c.tone : RowTone::Normal;
    }
    case RowRule::Ledger:
        // A ledger row's tone depends only on its F_itype value, and any kind not listed stays
        // Normal.
        switch (value(QStringLiteral("F_itype")).toInt()) {
        case LedgerKind::Closing: return RowTone::BlueOnButtonFace;
        case DocFlag::SalesReturn: return RowTone::RedText;
        case LedgerKind::Separator: return RowTone::BlueBackground;
        default: return RowTone::Normal;
        }
    case RowRule::None:
        break;
    }
    return RowTone::Normal;
}

bool specialCellText(const ReportDef& def, const ReportRows& rows, int row, const QString& field, QString* text)
{
    return specialCellText(def, [&rows, row](const QString& f) { return rows.value(row, f); }, field, text);
}

bool specialCellText(const ReportDef& def, const RowValue& value, const QString& field, QString* text)
{
    // Ledger blanks are tested first. A separator row shows only f_code and f_client, and opening
    // and closing rows hide the movement columns. Names are compared in lowercase.
    if (def.rowRule == RowRule::Ledger) {
        const int kind = value(QStringLiteral("F_itype")).toInt();
        const QString f = field.toLower();
        static const QStringList movementOnly{"f_type", "f_spec", "f_unit", "f_makedate", "f_price", "f_totalprice"};
        const bool blank = (kind == LedgerKind::Separator && f != QLatin1String("f_code") && f != QLatin1String("f_client"))
            || ((kind == LedgerKind::Opening || kind == LedgerKind::Closing) && movementOnly.contains(f));
        if (blank) {
            *text = QString();
            return true;
        }
    }
    // A flag field always yields a text, empty when no pair has the value; when several pairs
    // share a value, the last one wins.
    for (const FlagTexts& ft : def.flagTexts) {
        if (!sameField(ft.field, field))
            continue;
        const int v = value(field).toInt();
        *text = QString();
        for (const auto& t : ft.texts)
            if (t.first == v)
                *text = t.second;
        return true;
    }
    for (const QString& d : def.blankAbsentDates) {
        if (!sameField(d, field))
            continue;
        const QDate day = value(field).toDate();
        // Only the open period bounds are blanked; any other date falls through to false, so the
        // caller formats it.
        if (day == ReportDates::OpenStart || day == ReportDates::OpenEnd) {
            *text = QString();
            return true;
        }
    }
    return false;
}

QString reportTemplate(const ReportDef& def, const ReportFilter& filter)
{
    // Having no templates gives an empty result. Having no mode uses index 0, and a mode's index
    // beyond the list falls back to the first template.
    if (def.templates.isEmpty())
        return QString();
    const ReportMode* m = def.mode(filter);
    const int i = m ? m->templateIndex : 0;
    return def.templates.value(i, def.templates.first());
}

QList<QPair<QString, QString>> reportPrintTexts(const ReportDef& def, const ReportFilter& filter, const QString& companyName)
{
    // The pairs come in this order: the mode's texts, the period, each filter's prefix plus its
    // trimmed text, and finally Memo34 with the company name.
    QList<QPair<QString, QString>> t;
    if (const ReportMode* m = def.mode(filter))
        t << m->printTexts;
    if (!def.dateTextObject.isEmpty())
        t << qMakePair(def.dateTextObject, ReportDates::periodText(filter));
    for (const FilterPrintText& p : def.filterTexts)
        t << qMakePair(p.object, p.prefix + filter.text(p.filter).trimmed());
    t << qMakePair(QStringLiteral("Memo34"), companyName);
    return t;
}

QList<QPair<QString, QString>> reportDesignTexts(const ReportDef& def, const ReportFilter& filter)
{
    // Without a mode, the designer gets no texts.
    const ReportMode* m = def.mode(filter);
    return m ? m->designTexts : QList<QPair<QString, QString>>();
}
