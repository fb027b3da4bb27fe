#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

// Lets a window see the keys of its controls before they do: every key press aimed at the window
// or at any widget inside it (cell editors created later included) goes to the handler first; a
// handler that returns true has consumed the key.
class KeyPreview : public QObject
{
public:
    using Handler = std::function<bool(QKeyEvent* event, QWidget* target)>;
    KeyPreview(QWidget* window, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    Handler m_handler;
};

// True for controls where Enter belongs to the text (memos).
bool IsMemo(const QWidget* w);
// True for controls that edit a line of text (the keys Home, End and Del belong to them).
bool IsTextInput(const QWidget* w);

// Moves the focus from `from` to the next control inside `container` that takes Tab focus,
// wrapping to the first (Enter works as Tab).
void FocusNext(QWidget* container, QWidget* from);
