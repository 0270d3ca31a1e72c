#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the two built-in language files from the table below.

211.txt: English, ASCII.  212.txt: simplified Chinese, GBK (code page 936).
Both: CR LF line ends, no byte-order mark, keys in the same order.
Run from anywhere: python3 res/lang/make_language_files.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SAME = object()  # the Chinese file carries the English value

# (group comment or None, [(key, english, chinese), ...])
GROUPS = [
    (None, [
        ("Language", "English", "中文"),
        ("Main_Window_Title", "ZeravPro Alert Notice Setting", SAME),
        ("RelaySign", "<Relayed>", SAME),
        ("About_Title", "About Zorera Zirov Torvane Alert", "关于 Zorera Zirov Torvane Alert"),
        ("About1", "Torvane Alert 1.1.0", SAME),
        ("About2", "Copyright (C) 2026 Zorera Zirov. All rights reserved.",
         "版权所有 (C) 2026 Zorera Zirov. 保留所有权利."),
    ]),
    (";Button Text", [
        ("BTN_Cancel", "Cancel", "取消"),
        ("BTN_OK", "OK", "确认"),
        ("BTN_Refresh", "Refresh", "刷新"),
    ]),
    (";History Dialog", [
        ("HIS_Title", "History", SAME),
        ("HIS_Systime", "System Time", SAME),
        ("HIS_Routime", "Router Time", SAME),
        ("HIS_SID", "SID", SAME),
        ("HIS_AVType", "Attack Type", SAME),
        ("HIS_AVName", "Attack(Virus) Name", SAME),
        ("HIS_Severity", "Severity", SAME),
        ("HIS_Src", "Source", SAME),
        ("HIS_Dst", "Destination", SAME),
        ("HIS_Act", "Action", SAME),
        ("HIS_Current", "Current latest", "目前最新的"),
        ("HIS_Records", "records", "条记录"),
        ("HIS_Count", "History Logs", "历史记录"),
    ]),
    (";Dialog", [
        ("ENB_Run", "Run at System Start", "系统开启时运行"),
        ("ENB_Aa", "Enable AI/AV Alert Notice", "开启 AI/AV 通知"),
        ("ENB_Access", "Enable Network Access Block Notice", "开启网络访问封禁通知"),
        ("ENB_Sound", "Enable Sound Alert", "开启声音提示"),
        ("STR_Port", "UDP Port", "UDP端口"),
        ("STR_Interval", "Msg box Time Interval Threshold (Sec.)", SAME),
        ("ENB_Timechk", "Enable Time Match-up Check", SAME),
        ("STR_Timechk", "Time Match-up threshold (Min.)", SAME),
        ("OPT_None", "NONE", "无"),
    ]),
    (";Balloon", [
        ("Title_ATK", "AI/AV Alert Notice", "AI/AV警告通知"),
        ("Title_BLK", "Network Access Blocked", "网络访问封禁"),
        ("L1_W2L", "The host has been attacked by", "您的电脑主机受攻击于"),
        ("L1_L2W", "The host may be infected by", "您的电脑主机可能受感染于"),
        ("L2_Has", "has", "已"),
        ("L2_Pass", "passed", "通过"),
        ("L2_Reset", "reset", "重置"),
        ("L2_Destroy", "destroyed", "破坏"),
        ("L2_Block", "blocked", "封禁"),
        ("L2_Attack", "the attack.", "此攻击."),
        ("L3_W2L", "Total number of threats detected:", "侦测到的威胁总数:"),
        ("L3_L2W", "Please contact your system administrator for further help.", "进一步帮助请联系系统管理员."),
        ("L1_BLK", " detects your host may be under attack by threat(s) and has terminated the network "
                   "connection temporarily.", "侦测到您的主机受入侵威胁并临时停止网络连接."),
        ("L3_BLK", "Locked Time:", "封锁时间:"),
        ("L3_Sec", "Sec", "秒"),
        ("L3_Severity", "AI Attack Severity:", "AI 攻击严重度:"),
        ("L3_SeverityL", "Low", "低"),
        ("L3_SeverityM", "Medium", "中"),
        ("L3_SeverityH", "High", "高"),
        ("STA_On", "Notification is ON.", "通知机制开启中."),
        ("STA_Off", "Notification is OFF.", "通知机制暂停中."),
        ("Error_Title", "Error", SAME),
        ("Info_Title", "Info.", "消息"),
        ("Warn_Title", "Warning", "警告"),
        ("Port_Msg", "The UDP port has been used, please change another port.", "UDP端口已用，请改用其他端口."),
        ("Saved_Msg", "Saved.", "已保存."),
        ("No_memory", "No enough memory!", SAME),
        ("Fail_to_readfile", "Failed to read file.", SAME),
        # Keys of the Linux build, appended behind the historic ones.
        ("Port_Denied_Msg", "This user may not listen on UDP ports below 1024. Choose a port from 1024 up "
                            "here and point the router at it, or let normal users' torvane-alert receive on "
                            "low ports: sudo dpkg-reconfigure torvane-alert",
         "普通用户不能监听 1024 以下的 UDP 端口. 请在此选择 1024 以上的端口并让路由器发往该端口, "
         "或允许普通用户的 torvane-alert 接收低端口: sudo dpkg-reconfigure torvane-alert"),
        ("Port_Fail_Msg", "The UDP port could not be opened, please change another port.",
         "无法打开UDP端口，请改用其他端口."),
        ("Port_Range_Msg", "Please enter a UDP port from 1 to 65535.", "请输入 1 到 65535 之间的UDP端口."),
        ("History_Write_Msg", "The history file cannot be written; new alerts are kept only until the program ends.",
         "无法写入历史记录文件, 新的警告只保留到程序结束."),
        ("Settings_Read_Msg", "The settings file %s cannot be read. It may hold the router's key and addresses, "
                              "so no alert is received until it can be read: make it readable for this user, then "
                              "press OK in the settings window to read it again.",
         "无法读取设置文件 %s. 该文件可能含有路由器的密钥和地址, 因此在能读取之前不接收任何警告: "
         "请让当前用户可以读取它, 然后在设置窗口中按确认重新读取."),
        ("Settings_Keep_Msg", "The settings file %s cannot be read, so it is not replaced; the new settings last "
                              "only until the program ends.",
         "无法读取设置文件 %s, 因此不会覆盖它; 新设置只保留到程序结束."),
        ("Port_Headless_Msg", "The UDP port has been used; start again with --port and another port.",
         "UDP端口已用，请用 --port 指定其他端口重新启动."),
        ("Port_Denied_Headless_Msg", "This user may not listen on UDP ports below 1024. Start again with --port "
                                     "and a port from 1024 up and point the router at it, or let normal users' "
                                     "torvane-alert receive on low ports: sudo dpkg-reconfigure torvane-alert",
         "普通用户不能监听 1024 以下的 UDP 端口. 请用 --port 指定 1024 以上的端口重新启动并让路由器发往该端口, "
         "或允许普通用户的 torvane-alert 接收低端口: sudo dpkg-reconfigure torvane-alert"),
        ("Port_Fail_Headless_Msg", "The UDP port could not be opened; start again with --port and another port.",
         "无法打开UDP端口，请用 --port 指定其他端口重新启动."),
        ("No_Tray_Msg", "No system tray: closing minimises.", "没有系统托盘: 关闭即最小化."),
        ("BTN_Exit", "Exit", "退出"),
        ("STA_Listening", "Listening on UDP", "正在监听 UDP"),
        ("STA_NotListening", "Not listening on UDP", "未监听 UDP"),
        ("STA_InUse", "the port is used by another program", "端口已被其他程序占用"),
        ("STA_NeedsPrivileges", "the port needs privileges", "该端口需要特权"),
        ("STA_Refused", "the port was refused", "端口被拒绝"),
        ("STA_LastAlert", "last alert:", "最近警告:"),
        ("STA_NoAlert", "none yet", "暂无"),
        ("Pin_Foreign_Msg", "A signed router line came from %s, which is not one of the router addresses set "
                            "under Advanced (%s). It was ignored, as are all such lines until the program ends.",
         "收到来自 %s 的路由器签名消息, 该地址不在高级设置的路由器地址 (%s) 中. 已忽略; 程序结束前此类消息都会被忽略."),
        ("Router_Addr_Msg", "Please enter the router addresses as IPv4 addresses separated by commas, for "
                            "example 192.168.1.1, or leave the field empty.",
         "请输入以逗号分隔的 IPv4 路由器地址, 例如 192.168.1.1, 或留空."),
        ("BTN_Advanced", "Advanced...", "高级..."),
        ("ADV_Title", "Advanced", "高级设置"),
        ("STR_Routers", "Router addresses (empty: any sender)", "路由器地址 (留空: 任何发送者)"),
        ("STR_NoticeStyle", "Notice style", "通知方式"),
        ("OPT_Popup", "Pop-up window", "弹出窗口"),
        ("OPT_Desktop", "Desktop notifications", "桌面通知"),
        ("STA_Today", "today: %1 attacks, %2 blocks", "今天: %1 次攻击, %2 次封禁"),
        ("Archive_Fail_Msg", "The alert archive cannot be kept (%s). Notices and the history file go on.",
         "无法保存警告档案 (%s). 通知和历史记录文件不受影响."),
        ("ARC_Kind", "Kind", "类型"),
        ("ARC_Router", "Router", "路由器"),
        ("ARC_Withheld", "Withheld", "已扣留"),
        ("ARC_DuringBlock", "During block", "封锁期间"),
        ("ARC_Count", "Count", "次数"),
        ("ARC_Search", "Search all fields", "搜索所有字段"),
        ("ARC_AllKinds", "All kinds", "所有类型"),
        ("ARC_KindAttack", "attack", "攻击"),
        ("ARC_KindVirus", "virus", "病毒"),
        ("ARC_KindBlock", "block", "封禁"),
        ("ARC_KindUnblock", "unblock", "解封"),
        ("ARC_KindMessage", "message", "消息"),
        ("ARC_AllRouters", "All routers", "所有路由器"),
        ("ARC_AllTime", "All time", "全部时间"),
        ("ARC_Day", "Last 24 hours", "最近 24 小时"),
        ("ARC_Week", "Last 7 days", "最近 7 天"),
        ("ARC_Month", "Last 30 days", "最近 30 天"),
        ("ARC_Export", "Export CSV...", "导出 CSV..."),
        ("ARC_Copy", "Copy", "复制"),
        ("ARC_Shown", "alerts shown", "条警告"),
        ("ARC_PerHour", "Alerts per hour", "每小时警告数"),
        ("ARC_PerDay", "Alerts per day", "每天警告数"),
        ("ARC_Yes", "yes", "是"),
        ("Pin_Invalid_Msg", "The router addresses set under Advanced hold entries that are not IPv4 addresses: "
                            "%s. They are left out; signed lines are taken only from %s.",
         "高级设置的路由器地址中有不是 IPv4 地址的项: %s. 这些项被忽略; 只接受来自 %s 的路由器签名消息."),
        ("Pin_Invalid_None_Msg", "The router addresses set under Advanced hold entries that are not IPv4 "
                                 "addresses: %s. No valid address is left, so every signed line is ignored until "
                                 "the list is mended.",
         "高级设置的路由器地址中有不是 IPv4 地址的项: %s. 没有有效地址, 在修正之前所有路由器签名消息都会被忽略."),
        # The values shared with the router, set under Advanced.
        ("STR_TokenKey", "Token key (32 characters)", "令牌密钥 (32 个字符)"),
        ("STR_TokenIv", "Initial vector (16 characters)", "初始向量 (16 个字符)"),
        ("STR_TokenSuffix", "Token suffix (4 digits)", "令牌后缀 (4 位数字)"),
        ("STR_PortFiller", "Port filler (4 digits)", "端口填充 (4 位数字)"),
        ("ENB_ShowValues", "Show the router values", "显示路由器值"),
        ("Key_Rule_Msg", "The token key must be exactly 32 printable ASCII characters (letters, digits, "
                         "punctuation, spaces between them), the same as on the router.",
         "令牌密钥必须正好是 32 个可打印 ASCII 字符 (字母, 数字, 标点, 中间的空格), 与路由器上的相同."),
        ("Iv_Rule_Msg", "The initial vector must be exactly 16 printable ASCII characters (letters, digits, "
                        "punctuation, spaces between them), the same as on the router.",
         "初始向量必须正好是 16 个可打印 ASCII 字符 (字母, 数字, 标点, 中间的空格), 与路由器上的相同."),
        ("Suffix_Rule_Msg", "The token suffix must be exactly 4 digits (0-9), the same as on the router.",
         "令牌后缀必须正好是 4 位数字 (0-9), 与路由器上的相同."),
        ("Filler_Rule_Msg", "The port filler must be exactly 4 digits (0-9), the same as on the router.",
         "端口填充必须正好是 4 位数字 (0-9), 与路由器上的相同."),
        ("Router_Length_Msg", "%1 characters were entered.", "输入了 %1 个字符."),
        ("Router_Char_Msg", "What was entered holds a character that is not allowed there.",
         "输入的内容含有不允许的字符."),
        ("Router_Values_Bad_Msg", "The settings file holds router values that are not of their form: %s. The "
                                  "built-in value is used for each until it is mended.",
         "设置文件中的路由器值格式不正确: %s. 在修正之前使用内置值."),
        ("STA_BuiltInKey", "The built-in router key is in use: any sender on the network can forge alerts "
                           "until the router's own key is set under Advanced.",
         "正在使用内置的路由器密钥: 在高级设置中设置路由器自己的密钥之前, 网络上的任何发送者都可以伪造警告."),
        ("Key_BuiltIn_Headless_Msg", "The built-in router key is in use: any sender on the network can forge "
                                     "alerts until the router's own key is set (TokenKey, TokenIV, TokenSuffix "
                                     "and PortFiller in settings.ini, then SIGHUP).",
         "正在使用内置的路由器密钥: 在设置路由器自己的密钥之前, 网络上的任何发送者都可以伪造警告 "
         "(settings.ini 中的 TokenKey, TokenIV, TokenSuffix 和 PortFiller, 然后发送 SIGHUP)."),
        ("Settings_Closed_Headless_Msg", "The settings file %s cannot be read; not starting, as it may hold the "
                                         "router's key and addresses. Make it readable for the user that runs "
                                         "torvane-alert.",
         "无法读取设置文件 %s; 不启动, 因为该文件可能含有路由器的密钥和地址. 请让运行 torvane-alert 的用户可以读取它."),
        ("STA_SettingsUnreadable", "the settings file %s cannot be read", "无法读取设置文件 %s"),
        ("Settings_Secret_Msg", "The settings file %s holds the router's key and other users can read it, so any "
                                "of them can forge alerts. Let only its owner read it: chmod 600 %s",
         "设置文件 %s 含有路由器的密钥, 而其他用户可以读取它, 因此他们都能伪造警告. 请只让文件所有者读取: chmod 600 %s"),
        ("Port_Restart_Msg", "UDP ports below 1024 can be opened only while the program starts: it gives that "
                             "right up before it reads anything from the network. Restart torvane-alert to listen "
                             "on this port.",
         "1024 以下的 UDP 端口只能在程序启动时打开: 程序在读取任何网络数据之前就放弃了该权限. "
         "请重新启动 torvane-alert 以监听此端口."),
        # Desktop notification summaries: what happened, read first in a notification list.
        ("Bubble_Threat", "%1 %2 (%3)", "%1 已%2 (%3)"),
        ("Bubble_Block", "Network access blocked, %1/%2 s", "网络访问封禁, %1/%2 秒"),
        ("Bubble_Message", "Message from the router", "路由器消息"),
        # Alike alerts grouped on one notice, and the notices that count many.
        ("Incident_Times", "%1 times since %2", "自 %2 起 %1 次"),
        ("Title_Summary", "Many Alerts at Once", "大量警告"),
        ("Title_CatchUp", "While You Were Away", "离开期间"),
        ("Tally_Burst", "%1 alerts in %2 s: %3", "%2 秒内 %1 条警告: %3"),
        ("Tally_Away", "While you were away: %1", "离开期间: %1"),
        ("Tally_Attack", "1 attack", "1 次攻击"),
        ("Tally_Attacks", "%1 attacks", "%1 次攻击"),
        ("Tally_Block", "1 block", "1 次封禁"),
        ("Tally_Blocks", "%1 blocks", "%1 次封禁"),
        ("Tally_Message", "1 message", "1 条消息"),
        ("Tally_Messages", "%1 messages", "%1 条消息"),
        ("Tally_Join", ", ", "，"),
    ]),
    (";Tray Menu", [
        ("MENU_About", "About", "关于"),
        ("MENU_Alert", "Alert...", "设定..."),
        ("MENU_History", "History", "历史记录"),
        ("MENU_Mutes", "Muted alerts", "已静音的警报"),
        ("MENU_NoMutes", "None", "无"),
        ("MENU_MuteLine", "%1 from %2 until %3", "%1 (来自 %2) 静音至 %3"),
        ("MENU_UnmuteAll", "Unmute all", "全部取消静音"),
        ("MENU_Exit", "Exit", "退出"),
        ("MENU_Pause", "Pause notices for an hour", "暂停通知一小时"),
        ("MENU_Resume", "Resume notices", "恢复通知"),
    ]),
    (";Desktop Notifications", [
        ("Notify_Show", "Show notice", "显示通知"),
        ("Notify_Mute", "Mute this alert for an hour", "将此警报静音一小时"),
        ("STA_Unseen", "%1 unseen alerts", "%1 条未查看的警报"),
        ("STA_UnseenOne", "1 unseen alert", "1 条未查看的警报"),
        ("STA_QuietUntil", "Notices are quiet until %1; %2 held back", "通知静默至 %1; 已暂缓 %2 条"),
        ("STA_Quiet", "Notices are quiet; %2 held back", "通知静默中; 已暂缓 %2 条"),
        ("ARC_MarkAllSeen", "Mark all as seen", "全部标为已查看"),
        ("STA_FirewallClosed", "the host firewall blocks the port", "本机防火墙阻止了该端口"),
        ("FW_Firewalld_Blocks", "The host firewall (firewalld) blocks the port in zone:",
         "本机防火墙 (firewalld) 在以下区域阻止了该端口:"),
        ("FW_Ufw_Blocks", "The host firewall (ufw) blocks the port. To open it, run:",
         "本机防火墙 (ufw) 阻止了该端口. 要开放该端口, 请运行:"),
        ("BTN_OpenPort", "Open port", "开放端口"),
        ("FW_Opening", "Asking firewalld to open the port; an administrator may have to allow it.",
         "正在请求 firewalld 开放该端口; 可能需要管理员许可."),
        ("FW_Open_Refused", "Opening the port was not allowed.", "不允许开放该端口."),
        ("FW_Open_Failed", "firewalld did not open the port:", "firewalld 未能开放该端口:"),
        ("FW_No_Router", "No router is known yet (none set under Advanced, no signed line received): the port "
                         "is opened for the router's address only, so nothing was changed.",
         "尚不知道路由器 (高级设置中未设定, 也未收到签名消息): 端口只对路由器的地址开放, 因此未作任何更改."),
        ("FW_No_Route", "No interface of this host reaches the router at", "本机没有接口可到达路由器"),
        ("FW_No_Zone", "firewalld did not say the zone of the interface toward the router.",
         "firewalld 未告知通向路由器的接口所属区域."),
        ("FW_Ask_Public", "The interface toward the router is in the firewalld zone public, meant for untrusted "
                          "networks. Open the port there, for the router alone, at",
         "通向路由器的接口属于 firewalld 的 public 区域 (用于不受信任的网络). 是否在该区域只为以下路由器开放该端口:"),
        ("BTN_Yes", "Yes", "是"),
        ("BTN_No", "No", "否"),
    ]),
    (";Alert command", [
        ("STR_AlertCommand", "Command for each alert (no shell; empty: none)", "每条警告运行的命令 (不经 shell; 留空: 无)"),
        ("BTN_TestCommand", "Test", "测试"),
        ("Cmd_None", "No command is set.", "未设置命令."),
        ("Cmd_Testing", "Running the command with a sample alert...", "正在用示例警告运行命令..."),
        ("Cmd_Test_Result", "The command ended: %s.", "命令已结束: %s."),
        ("Cmd_Exit", "exit status %s", "退出状态 %s"),
        ("Cmd_Signal", "ended by signal %s", "被信号 %s 结束"),
        ("Cmd_Timeout", "stopped after %s seconds without an end", "运行 %s 秒仍未结束, 已停止"),
        ("Cmd_NoStart", "could not be started: %s", "无法启动: %s"),
        ("Cmd_Failed_Msg", "The alert command %s failed: %s. Each kind of failure is said once.",
         "警告命令 %s 失败: %s. 每种失败只提示一次."),
        ("Cmd_Said_Msg", "It said: %s", "它输出: %s"),
        ("Cmd_Dropped_Msg", "Alerts come faster than the alert command ends: more than %s waited, and those "
                            "beyond ran no command. Said once; the status counts them.",
         "警告来得比警告命令结束得快: 超过 %s 条在等待, 多出的没有运行命令. 只提示一次; 状态中有计数."),
        ("Cmd_Refused_Msg", "The alert command is not run: %s.", "不运行警告命令: %s."),
        ("Cmd_Why_Settings", "the settings file can be written by other users or is not yours (chmod 600 it)",
         "设置文件可被其他用户写入或不属于您 (请 chmod 600)"),
        ("Cmd_Why_Program", "the program %s, or a directory above it, can be written by other users or is not "
                            "yours or root's",
         "程序 %s 或其上级目录可被其他用户写入, 或不属于您或 root"),
        ("Cmd_Why_Missing", "no program %s can be found and run", "找不到可运行的程序 %s"),
        ("Cmd_Why_Quote", "the character %s must be inside double quotes, as no shell runs the command",
         "字符 %s 必须放在双引号内, 因为命令不经 shell 运行"),
        ("Cmd_Why_OpenQuote", "a double quote is not closed", "双引号未闭合"),
        ("Cmd_Unknown_Kinds", "AlertCommandKinds names kinds that do not exist: %s. They are left out; the kinds "
                              "are attack, virus, block, message and unblock.",
         "AlertCommandKinds 中有不存在的类型: %s. 已忽略; 类型为 attack, virus, block, message 和 unblock."),
        ("Cmd_Why_Escape", "inside double quotes a backslash may stand only before a double quote, `, $ or a "
                           "backslash, not before %s",
         "双引号内反斜杠只能用在双引号, `, $ 或反斜杠之前, 不能用在 %s 之前"),
    ]),
]

HEADERS = {
    211: ["; Torvane Alert language file", "; English, resource 211, ASCII",
          "; One entry a line: the key, tabs, the text in brackets"],
    212: ["; Torvane Alert language file", "; Simplified Chinese, resource 212, GBK",
          "; One entry a line: the key, tabs, the text in brackets"],
}


def separator(key):
    # Values line up at column 32 with 8-column tabs; two to four tabs, as the files always had.
    if key == "Main_Window_Title":
        return " \t\t"
    tabs = max(2, min(4, (32 - len(key) + 7) // 8))
    return "\t" * tabs


def lines_for(resource):
    out = list(HEADERS[resource]) + [""]
    for index, (comment, entries) in enumerate(GROUPS):
        if index > 0:
            out.append("")
        if comment:
            out.append(comment)
        for key, english, chinese in entries:
            value = english if resource == 211 or chinese is SAME else chinese
            assert "[" not in value and "]" not in value, key
            out.append(key + separator(key) + "[" + value + "]")
    out += ["", "; End of language file"]
    return out


def main():
    for resource, encoding in ((211, "ascii"), (212, "gbk")):
        data = "".join(line + "\r\n" for line in lines_for(resource)).encode(encoding)
        with open(os.path.join(HERE, f"{resource}.txt"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
