#pragma once

#include <QDate>
#include <QString>
#include <functional>

class QWidget;

// How a window opens a document in its editor without knowing the editor's class: the report
// windows' drill-down names the editor by class ("TfrmOutXiaoshouDeptGl"); each editor registers
// itself under that name.
namespace DocumentLinks {

// Opens the editor (or brings it forward), shows `day`'s list and puts the document with `code`
// on screen. False when it could not (the editor then reports why).
using Opener = std::function<bool(QWidget* owner, const QString& code, const QDate& day)>;

void registerEditor(const QString& windowClass, Opener opener);
// True when an editor of this class is registered.
bool hasEditor(const QString& windowClass);
// Runs the registered opener; false when there is none or it failed.
bool openDocument(const QString& windowClass, QWidget* owner, const QString& code, const QDate& day);

} // namespace DocumentLinks
