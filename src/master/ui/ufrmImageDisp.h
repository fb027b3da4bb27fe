#pragma once

#include "WindowContext.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>

class QAction;
class QLabel;
class QMenuBar;
class QScrollArea;
class QStatusBar;
class QToolBar;
class TZoomedPicture;

// The picture window: shows a picture at 15 zoom steps, loads, exports and clears it, and goes
// full screen. Returns the path of the picture the operator kept.
class TfrmImageDisp : public QDialog
{
    Q_OBJECT
public:
    TfrmImageDisp(const WindowContext& context, QWidget* parent = nullptr);

    // The picture to start with when the path names no file (a photograph read from the database).
    void setStartPicture(const QImage& image) { m_start = image; }
    // Loads the file of this path (when it exists) and shows the window modally. Returns the
    // current path when closed with "保存", the given path otherwise; an empty path means the
    // picture was cleared.
    QString ShowPicture(const QString& path);

    // Zoom steps 1 to 15; step 9 is actual size.
    static constexpr int kActualSize = 9;
    static double zoomFactor(int step);
    int zoomStep() const { return m_step; }
    QString currentPath() const { return m_path; }
    const QImage& picture() const { return m_image; }
    bool isFullView() const { return m_full; }

    // Loads a picture file as "载入" does; false (with the error shown) when it cannot be read.
    bool loadFile(const QString& path);
    // Writes the picture as "输出" does, the kind chosen by the file name's extension.
    bool exportTo(const QString& path);

    QAction* ActAdd;
    QAction* ActExport;
    QAction* ActClear;
    QAction* ActMax;
    QAction* ActMin;
    QAction* ActOld;
    QAction* ActFull;
    QAction* ActSave;
    QAction* ActCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    WindowContext m_context;

    void setZoom(int step);
    void refresh();
    void setFullView(bool on);
    void ActAddExecute();
    void ActExportExecute();
    void ActClearExecute();

    QMenuBar* m_menu;
    QToolBar* m_tools;
    QScrollArea* m_scroll;
    TZoomedPicture* m_view;
    QStatusBar* m_status;
    QLabel* m_panels[4];
    QImage m_image;
    QImage m_start;
    QByteArray m_sourceBytes; // the file as read, for writing a GIF unchanged
    bool m_sourceIsGif = false;
    QString m_path;
    int m_step = kActualSize;
    bool m_full = false;
    bool m_placed = false;
};

// The editors' entry: the path the operator kept (see TfrmImageDisp::ShowPicture).
QString ShowPicture(const WindowContext& context, const QString& path, const QImage& current = QImage(),
                    QWidget* parent = nullptr);
