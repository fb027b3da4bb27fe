#pragma once

#include "ReportDesignScene.h"
#include "ReportTemplate.h"
#include "WindowContext.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class Report;

// The report designer: the template's bands and objects drawn to scale; objects are selected,
// moved and resized with the mouse (arrow keys move them by half a millimetre, with Shift by five),
// and every property is edited in the panel on the right: text (with fields and expressions to
// insert), font, alignment, frame, number format, place and size; the band's height, data set,
// group condition and repetition; the page. 保存 writes the template back to its file (a report
// whose file was missing gets it now). The designer works on a copy: closing without saving leaves
// the report as it was. Texts the window set before designing show as they will print; the file
// keeps its own texts for those objects unless the operator edits them here.
class TfrmReportDesigner : public QDialog
{
    Q_OBJECT
public:
    // The context gives the number formats offered and the messages.
    TfrmReportDesigner(const WindowContext& context, Report& report, QWidget* parent = nullptr);
    ~TfrmReportDesigner() override;

    // The template being edited.
    const ReportTemplate& work() const { return m_work; }
    DesignScene* scene() const { return m_scene; }
    QGraphicsView* view() const { return m_view; }
    bool isModified() const { return m_modified; }
    bool wasSaved() const { return m_saved; }
    // Selects the object of that name (tests, and the name box); false when there is none.
    bool selectObject(const QString& name);
    void selectBand(int index);

    bool save();
    void addObject(ObjectKind kind);
    void deleteSelection();
    void addBand(BandType type);
    void deleteBand();

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPanel(QWidget* panel);
    void loadPanel();
    void loadPagePanel();
    void applyObject(const std::function<void(ReportObject&)>& change);
    void applyBand(const std::function<void(ReportBand&)>& change, bool restack);
    void applyPage();
    void markModified();
    void rebuildAndSelect(const DesignRef& ref);
    void fillFieldList();
    void showPreview();
    void zoom(double factor);

    // Texts the window set before designing: shown, but saved only when changed here.
    struct FilledIn
    {
        QString name;
        QString designText;
        QString windowText;
    };

    WindowContext m_context;
    Report& m_report;
    ReportTemplate m_work;
    QList<FilledIn> m_filledIn;
    DesignScene* m_scene = nullptr;
    QGraphicsView* m_view = nullptr;
    bool m_modified = false;
    bool m_saved = false;
    bool m_loading = false;
    double m_zoom = 1;
    bool m_shown = false;

    QMenu* m_bandMenu = nullptr;
    QLabel* m_statusLabel = nullptr;

    // Object properties.
    QGroupBox* m_objectBox = nullptr;
    QLabel* m_kindLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QComboBox* m_field = nullptr;
    QPushButton* m_insertField = nullptr;
    QComboBox* m_font = nullptr;
    QDoubleSpinBox* m_fontSize = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QComboBox* m_align = nullptr;
    QComboBox* m_valign = nullptr;
    QCheckBox* m_wrap = nullptr;
    QCheckBox* m_frame[4] = {nullptr, nullptr, nullptr, nullptr};
    QDoubleSpinBox* m_lineWidth = nullptr;
    QComboBox* m_format = nullptr;
    QPushButton* m_textColor = nullptr;
    QCheckBox* m_fillOn = nullptr;
    QPushButton* m_fillColor = nullptr;
    QDoubleSpinBox* m_x = nullptr;
    QDoubleSpinBox* m_y = nullptr;
    QDoubleSpinBox* m_w = nullptr;
    QDoubleSpinBox* m_h = nullptr;

    // Band properties.
    QGroupBox* m_bandBox = nullptr;
    QLabel* m_bandType = nullptr;
    QDoubleSpinBox* m_bandHeight = nullptr;
    QComboBox* m_bandDataSet = nullptr;
    QLineEdit* m_condition = nullptr;
    QCheckBox* m_repeat = nullptr;
    QLineEdit* m_masterField = nullptr;
    QLineEdit* m_detailField = nullptr;

    // Page.
    QComboBox* m_paper = nullptr;
    QDoubleSpinBox* m_paperWidth = nullptr;
    QDoubleSpinBox* m_paperHeight = nullptr;
    QComboBox* m_orientation = nullptr;
    QDoubleSpinBox* m_margin[4] = {nullptr, nullptr, nullptr, nullptr};
    QLineEdit* m_dataSetName[2] = {nullptr, nullptr};
    QLineEdit* m_title = nullptr;
};
