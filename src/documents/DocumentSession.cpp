/*
 * Holds an editor window's state between its DocumentStore and the screen: one day's header list,
 * the shown row and document, whether the document came from the database, the mode and the last
 * read error. loadDay resets all of this and picks a row through showRow. beginNew and beginEdit
 * leave browsing; save and cancel return to it. After any change the list is read again through
 * loadDay.
 */
#include "DocumentSession.h"

#include "Clock.h"
#include "DataTexts.h"
#include "Database.h"

// A notice leaves detail empty. A failure copies m_error, so any step that needs it sets m_error
// before calling this.
DocResult DocumentSession::refusal(const QString& message, bool failed) const
{
    DocResult r;
    r.message = message;
    r.failed = failed;
    if (failed)
        r.detail = m_error;
    return r;
}

bool DocumentSession::loadDay(const QDate& day, const QString& locate)
{
    const QString wanted = locate.trimmed(); // a copy: locate may be the shown code, cleared below
    m_day = day;
    bool ok = false;
    // A read that fails leaves the list empty and keeps the store's error. A good read clears any
    // earlier error.
    m_list = m_store.dayList(day, &ok);
    m_error = ok ? QString() : m_store.lastError();
    m_row = -1;
    m_doc = Document();
    m_stored = false;
    if (m_list.isEmpty())
        return ok;
    // The last row is the default. A matching code wins regardless of letter case, and with
    // duplicates the last match wins. For example, with three rows and no match, row 2 is shown.
    int row = int(m_list.size()) - 1;
    if (!wanted.isEmpty())
        for (int i = 0; i < m_list.size(); ++i)
            if (m_list.at(i).code.compare(wanted, Qt::CaseInsensitive) == 0)
                row = i;
    // Only a database failure returns false. A document gone since the list was read leaves
    // m_error empty.
    return showRow(row) || m_error.isEmpty();
}

bool DocumentSession::showRow(int row)
{
    if (row < 0 || row >= m_list.size())
        return false;
    m_row = row;
    // Set even when loading fails, because the listed header came from the database.
    m_stored = true;
    std::optional<Document> doc = m_store.load(m_list.at(row).code);
    if (doc) {
        m_doc = *doc;
        m_error.clear();
        return true;
    }
    m_error = m_store.lastError();
    m_doc = Document{m_list.at(row), {}};
    m_doc.header.stamp.clear(); // nothing was read: nothing to compare a save with
    return false;
}

DocResult DocumentSession::beginNew(const QString& maker)
{
    QString error;
    const QString code = m_store.nextCode(&error);
    // An empty code means failure. Any message from nextCode is preferred over the database error
    // text.
    if (code.isEmpty()) {
        m_error = m_store.lastError();
        return refusal(error.isEmpty() ? DatabaseText::forFailure(m_error, DataDmText::OpenFailed) : error, true);
    }
    m_doc = Document();
    DocumentHeader& h = m_doc.header;
    h.code = code;
    h.makeDate = h.madeOn = h.deliveryDate = Today();
    h.maker = maker;
    // m_row is kept, so cancel shows the list's row again.
    m_stored = false;
    m_mode = Mode::New;
    DocResult r;
    r.ok = true;
    r.code = code;
    return r;
}

DocResult DocumentSession::beginEdit()
{
    if (m_row < 0)
        return refusal(DocText::EmptyList, true);
    // As stored now: another workstation may have checked or deleted it meanwhile. A document that
    // could not be read is not edited: its lines on screen would replace the stored ones.
    if (!showRow(m_row))
        return m_error.isEmpty() ? refusal(DocText::Gone)
                                 : refusal(DatabaseText::forFailure(m_error, DataDmText::OpenFailed), true);
    // Judged on the fresh read above, not on the earlier one.
    if (isChecked())
        return refusal(kind().checkedRefusal);
    m_mode = Mode::EditingExisting;
    DocResult r;
    r.ok = true;
    r.code = code();
    return r;
}

Document DocumentSession::identified(Document doc) const
{
    const bool existing = m_mode == Mode::EditingExisting;
    // A new document gets id -1 and no stamp, which the store saves as an insert.
    doc.header.id = existing ? m_doc.header.id : -1;
    doc.header.stamp = existing ? m_doc.header.stamp : QByteArray();
    return doc;
}

DocResult DocumentSession::save(Document doc, const DocOperator& op, const CreditConsent& consent)
{
    // Browsing has nothing to save, so it returns an empty notice.
    if (m_mode == Mode::Browsing)
        return refusal(QString());
    const DocResult r = m_store.save(identified(std::move(doc)), op, consent);
    if (!r.ok)
        return r;
    m_mode = Mode::Browsing;
    // Locates by the code the store returns, since a renumbered save differs from the code begun
    // with.
    loadDay(m_day, r.code);
    return r;
}

void DocumentSession::cancel()
{
    m_mode = Mode::Browsing;
    if (m_row >= 0) {
        showRow(m_row);
        return;
    }
    m_doc = Document();
    m_stored = false;
}

DocResult DocumentSession::remove(const DocOperator& op)
{
    // Only a shown row, and only while browsing.
    if (m_row < 0 || !isBrowsing())
        return refusal(QString());
    if (isChecked())
        return refusal(kind().checkedDeleteRefusal);
    const DocResult r = m_store.remove(code(), op);
    if (r.ok)
        loadDay(m_day);
    return r;
}

DocResult DocumentSession::check(const DocOperator& op)
{
    if (m_row < 0 || !isBrowsing())
        return refusal(QString());
    if (isChecked())
        return refusal(DocText::AlreadyChecked);
    const DocResult r = m_store.check(code(), op);
    // code() is read before loadDay clears m_doc, and loadDay copies it first.
    loadDay(m_day, code()); // shown as it is now, whatever the outcome
    return r;
}

DocResult DocumentSession::uncheck(const DocOperator& op)
{
    if (m_row < 0 || !isBrowsing())
        return refusal(QString());
    const DocResult r = m_store.uncheck(code(), op);
    loadDay(m_day, code());
    // Only after a successful uncheck, and only when the kind asks for the first row.
    if (r.ok && kind().uncheckShowsFirst && !m_list.isEmpty())
        showRow(0);
    return r;
}
