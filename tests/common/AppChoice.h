#pragma once

#include "QTransferSubject.h"

// The chosen app and kind of project, told to the attached pages as the page switcher does.
class AppChoice : public QTransferSubject
{
public:
    explicit AppChoice(int app = 1, int project = 2)
        : m_app(app)
        , m_project(project)
    {
    }
    void setAppType(int app)
    {
        m_app = app;
        notify();
    }
    int appType() override { return m_app; }
    int projectype() override { return m_project; }

private:
    int m_app;
    int m_project;
};

// Attaches a page to the app choice for as long as it lives in a test; given
// an app, tells the page that app.
class AttachedPage
{
public:
    AttachedPage(AppChoice& choice, QWTBaseObserver& page)
        : m_choice(choice)
        , m_page(page)
    {
        m_choice.attach(&m_page);
    }
    AttachedPage(AppChoice& choice, QWTBaseObserver& page, int app)
        : AttachedPage(choice, page)
    {
        m_choice.setAppType(app);
    }
    ~AttachedPage() { m_choice.detach(&m_page); }
    AttachedPage(const AttachedPage&) = delete;
    AttachedPage& operator=(const AttachedPage&) = delete;

private:
    AppChoice& m_choice;
    QWTBaseObserver& m_page;
};
