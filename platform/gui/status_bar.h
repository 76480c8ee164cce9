// A status bar of one part: a sunken label over the whole width.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace gui {

class StatusBar : public QWidget {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);

    void SetPartText(int part, const QString& text);  // only part 0 exists
    QString PartText(int part) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_ = nullptr;
};

}  // namespace gui
