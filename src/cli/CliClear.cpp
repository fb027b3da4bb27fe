// tarvo-cli clear --orders --sales-out --returns --receipts --clients --employees --goods --codes --yes

#include "CliCommands.h"

#include "DataClear.h"
#include "DataDm.h"

#include <QCommandLineParser>

int cliClear(CliSession& session, const QStringList& args)
{
    using namespace DataClear;
    // The options in the order of the groups.
    static const char* names[GroupCount] = {"orders", "sales-out", "returns", "receipts",
                                            "clients", "employees", "goods", "codes"};
    QCommandLineParser p;
    QList<QCommandLineOption> options;
    for (int g = 0; g < GroupCount; ++g)
        options << QCommandLineOption(QLatin1String(names[g]), Caption(Group(g)));
    p.addOptions(options);
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("confirm the deletion"));
    p.addOption(yes);
    if (!cliParse(p, "clear", args))
        return 2;
    if (!p.positionalArguments().isEmpty()) {
        cliErr(QStringLiteral("clear 不接受参数：%1").arg(p.positionalArguments().join(u' ')));
        return 2;
    }
    QList<Group> groups;
    QStringList captions;
    for (int g = 0; g < GroupCount; ++g)
        if (p.isSet(options.at(g))) {
            groups << Group(g);
            captions << Caption(Group(g));
        }
    // The window clears nothing when nothing is ticked and still says so; a script that names no
    // group has made a mistake.
    if (groups.isEmpty()) {
        QStringList all;
        for (int g = 0; g < GroupCount; ++g)
            all << QStringLiteral("--") + QLatin1String(names[g]);
        cliErr(QStringLiteral("没有选择要清理的数据：请给出 %1 中的一项或几项").arg(all.join(u' ')));
        return 2;
    }
    if (!p.isSet(yes)) {
        cliErr(QStringLiteral("数据清理将删除所选数据且不能恢复；确认请加 --yes"));
        return 2;
    }
    if (!session.loginFor(QStringLiteral("Action105"), QStringLiteral("系统数据清理")))
        return 1;
    TdmData* dm = session.connect();
    QString error;
    if (!Clear(dm->db(), groups, &error)) {
        cliErr(QStringLiteral("操作失败，请检查连接... ") + error);
        return 1;
    }
    cliOut(QStringLiteral("数据清理成功！") + (captions.isEmpty() ? QString() : QLatin1Char(' ') + captions.join(u' ')));
    return 0;
}
