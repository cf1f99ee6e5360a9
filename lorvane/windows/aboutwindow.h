#pragma once

// The about window, TForm6 ("О программе Lorvane").

#include <QWidget>
#include <memory>

namespace Ui {
class TForm6;
}

// The about window, with the link to the project page.
class TForm6 : public QWidget {
    Q_OBJECT
public:
    explicit TForm6(QWidget *owner);
    ~TForm6() override;

private:
    // The link line gets its underline, added to its plain style.
    void FormCreate();
    void Label3Click();
    void Button1Click();

    std::unique_ptr<Ui::TForm6> ui;
};
