#pragma once

#include "DocumentStore.h"

#include <QDate>
#include <QList>
#include <QString>

// What a document editor window works on, without widgets: the documents of one kind made on one
// day (the list), the one shown, and whether it is being made or changed. The window shows what the
// session holds and hands it what the operator typed; every read and write goes through the kind's
// DocumentStore.
//
//   browsing ── beginNew ──▶ new ──────── save / cancel ──▶ browsing
//   browsing ── beginEdit ─▶ editing ──── save / cancel ──▶ browsing
//
// A refused step (a notice or a failure in the DocResult) leaves the session where it was; a save
// that lost the server included (the store makes sure saving again never stores it twice).
class DocumentSession
{
public:
    enum class Mode { Browsing, New, EditingExisting };

    DocumentSession(Database& db, const DocumentKind& kind) : m_store(db, kind) {}

    DocumentStore& store() { return m_store; }
    const DocumentKind& kind() const { return m_store.kind(); }

    // --- the list --------------------------------------------------------------------------------
    // Reads the headers made on `day` (F_date), by code, and shows the document whose code is
    // `locate` when it is listed, else the last one, else nothing. False when the list could not be
    // read (lastError(); the list is then empty).
    bool loadDay(const QDate& day, const QString& locate = QString());
    QDate day() const { return m_day; }
    const QList<DocumentHeader>& list() const { return m_list; }
    int row() const { return m_row; }
    // Shows the document of a row of the list. False when it could not be read: it then shows as
    // listed, without lines (gone meanwhile: lastError() empty; the database failed: set).
    bool showRow(int row);

    // --- the document shown ----------------------------------------------------------------------
    Mode mode() const { return m_mode; }
    bool isBrowsing() const { return m_mode == Mode::Browsing; }
    // The stored document shown (its stamp is that of its last load) or the blank new one.
    const Document& document() const { return m_doc; }
    QString code() const { return m_doc.header.code; }
    // Shown from the database and checked there when last read.
    bool isChecked() const { return m_stored && m_doc.header.checked; }
    bool isStored() const { return m_stored; }

    // 新增: a blank document of today with the next free code, `maker` as its maker.
    DocResult beginNew(const QString& maker);
    // 修改: reads the shown document again and begins changing it; refuses an empty list, a
    // document gone meanwhile and a checked one.
    DocResult beginEdit();
    // 保存: `doc` as the window collected it; the session adds the stored row and the stamp of the
    // load 修改 made, so a save over another workstation's is refused. Saved: browsing, the list
    // read again and the saved document shown (it may have been given another code: see DocResult).
    DocResult save(Document doc, const DocOperator& op, const CreditConsent& consent = CreditConsent());
    // The document as save() hands it to the store: the shown document's id and stamp when it is
    // an edit of a stored one.
    Document identified(Document doc) const;
    // 取消: browsing again, the list's document shown as stored.
    void cancel();
    // 删除, 审核, 反审 of the shown document. Done: the list is read again, showing the last document
    // after a delete, the same one after a check, and after an uncheck the same one or the first
    // (as the kind says).
    DocResult remove(const DocOperator& op);
    DocResult check(const DocOperator& op);
    DocResult uncheck(const DocOperator& op);

    QString lastError() const { return m_error; }

private:
    DocResult refusal(const QString& message, bool failed = false) const;

    DocumentStore m_store;
    QDate m_day;
    QList<DocumentHeader> m_list;
    int m_row = -1;
    Document m_doc;
    bool m_stored = false;
    Mode m_mode = Mode::Browsing;
    QString m_error;
};
