#pragma once

#include <QToolButton>
#include <QWidget>

class QTabWidget;

// A large button that stands for a main-window action: it shows the action's caption and picture,
// runs it, and hides whenever the action is hidden.
class ActionButton : public QToolButton
{
    Q_OBJECT
public:
    ActionButton(QAction* action, bool large, QWidget* parent = nullptr);
};

// The desktop ("桌面"): an MDI child with a page per business menu, tabs on the left, large buttons
// bound to the main window's actions. A page is shown when its top menu was shown at the moment the
// desktop opened; buttons follow their actions all the time.
class TFrmBtnImage : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmBtnImage(QWidget* parent = nullptr);

    QTabWidget* pages() const { return PageControl1; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* addPage(const QString& name, const QString& caption);
    void applyMenuVisibility();

    QTabWidget* PageControl1;
    bool m_pagesSet = false;
};
