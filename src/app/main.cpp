/*
 * Builds the application object, sets its names and returns RunTarvo's exit code.
 */
#include "StartUp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvo"));
    QApplication::setOrganizationName(QStringLiteral("Tarvo"));
    return RunTarvo(app);
}
