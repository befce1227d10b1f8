<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>CCountdownDlg</name>
    <message>
        <source>即将退出程序</source>
        <translation>Quitting soon</translation>
    </message>
    <message>
        <source>即将睡眠</source>
        <translation>Going to sleep soon</translation>
    </message>
    <message>
        <source>即将关机</source>
        <translation>Shutting down soon</translation>
    </message>
    <message>
        <source>下载完成后</source>
        <translation>When downloads finish</translation>
    </message>
    <message>
        <source>下载已全部结束，倒计时结束后将退出程序。</source>
        <translation>All downloads have ended. The program quits when the countdown ends.</translation>
    </message>
    <message>
        <source>下载已全部结束，倒计时结束后电脑将睡眠。</source>
        <translation>All downloads have ended. The computer sleeps when the countdown ends.</translation>
    </message>
    <message>
        <source>下载已全部结束，倒计时结束后将关机。</source>
        <translation>All downloads have ended. The computer shuts down when the countdown ends.</translation>
    </message>
    <message>
        <source>下载已全部结束。</source>
        <translation>All downloads have ended.</translation>
    </message>
</context>
<context>
    <name>CCreateOrder</name>
    <message>
        <source>%1，%2 元</source>
        <translation>%1, ¥%2</translation>
    </message>
    <message>
        <source>+%1元 %2</source>
        <translation>+¥%1 %2</translation>
    </message>
    <message>
        <source>专属在线客服权益，替您答疑解惑</source>
        <translation>Dedicated online support to answer your questions</translation>
    </message>
</context>
<context>
    <name>CFrameWnd</name>
    <message>
        <source>您已是永久会员，全场游戏及修改器地图包免费畅玩！</source>
        <translation>You are a lifetime member: every game, trainer and map pack is free for you!</translation>
    </message>
    <message>
        <source>{b}尊贵永久会员{/b}</source>
        <translation>{b}Lifetime member{/b}</translation>
    </message>
    <message>
        <source>尊贵永久会员</source>
        <translation>Lifetime member</translation>
    </message>
    <message>
        <source>点击此处</source>
        <translation>Click here</translation>
    </message>
    <message>
        <source>券后%1，{b}永久会员{/b}</source>
        <translation>{b}Lifetime membership{/b}: ¥%1 with coupon</translation>
    </message>
    <message>
        <source>券后%1，立即开通</source>
        <translation>Join now: ¥%1 with coupon</translation>
    </message>
    <message>
        <source>%1 元成为永久会员，所有游戏及修改器地图包，全部免费下！</source>
        <translation>Become a lifetime member for ¥%1 and download every game, trainer and map pack free!</translation>
    </message>
    <message>
        <source>版本 </source>
        <translation>Version </translation>
    </message>
</context>
<context>
    <name>CGameDetails</name>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1，%2 元</source>
        <translation>%1, ¥%2</translation>
    </message>
    <message>
        <source>%1折</source>
        <translation>-%2%</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
</context>
<context>
    <name>CGameDownload</name>
    <message>
        <source>下载进度 %1</source>
        <translation>Download progress %1</translation>
    </message>
    <message>
        <source>任务操作 %1</source>
        <translation>Task actions %1</translation>
    </message>
    <message>
        <source>下载完成后%1，已选择</source>
        <translation>When downloads finish: %1, chosen</translation>
    </message>
    <message>
        <source>下载完成后%1</source>
        <translation>When downloads finish: %1</translation>
    </message>
</context>
<context>
    <name>CGameOrders</name>
    <message>
        <source> 包含：</source>
        <translation> including: </translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>支付</source>
        <translation>Pay</translation>
    </message>
    <message>
        <source>永久会员</source>
        <translation>Lifetime membership</translation>
    </message>
    <message>
        <source>已支付</source>
        <translation>Paid</translation>
    </message>
    <message>
        <source>未支付</source>
        <translation>Unpaid</translation>
    </message>
</context>
<context>
    <name>COptionDlg</name>
    <message>
        <source>计划</source>
        <translation>Schedule</translation>
    </message>
    <message numerus="yes">
        <source>计划 (%n)</source>
        <translation>
            <numerusform>Schedule (%n)</numerusform>
            <numerusform>Schedule (%n)</numerusform>
        </translation>
    </message>
    <message>
        <source>限速计划</source>
        <translation>Speed schedule</translation>
    </message>
    <message numerus="yes">
        <source>限速计划，%n 个时段</source>
        <translation>
            <numerusform>Speed schedule, %n period</numerusform>
            <numerusform>Speed schedule, %n periods</numerusform>
        </translation>
    </message>
    <message>
        <source>剩余: %1 GB</source>
        <translation>Free: %1 GB</translation>
    </message>
</context>
<context>
    <name>CQrcodeDlg</name>
    <message>
        <source>扫码成功，请支付！</source>
        <translation>Scanned. Please complete the payment.</translation>
    </message>
    <message>
        <source>付款完成，您可以下载游戏啦！</source>
        <translation>Payment complete. Your game is ready to download!</translation>
    </message>
    <message>
        <source>请使用支付宝扫码支付</source>
        <translation>Scan with Alipay to pay</translation>
    </message>
    <message>
        <source>请使用微信扫码支付</source>
        <translation>Scan with WeChat to pay</translation>
    </message>
    <message numerus="yes">
        <source>二维码将在 %n 秒后失效</source>
        <translation>
            <numerusform>The code expires in %n second</numerusform>
            <numerusform>The code expires in %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CScheduleDlg</name>
    <message>
        <source>时段 %1</source>
        <translation>Period %1</translation>
    </message>
    <message>
        <source>周一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>周二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>周三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>周四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>周五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>周六</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>周日</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>start time</translation>
    </message>
    <message>
        <source>结束时间</source>
        <translation>end time</translation>
    </message>
    <message>
        <source>全速</source>
        <translation>full speed</translation>
    </message>
    <message>
        <source>限速</source>
        <translation>limited</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>限速（KB/s）</source>
        <translation>limit (KB/s)</translation>
    </message>
    <message>
        <source>删除%1</source>
        <translation>Remove %1</translation>
    </message>
    <message>
        <source>第 %1 个时段没有选择星期，请至少选择一天。</source>
        <translation>Period %1 has no days chosen. Please choose at least one day.</translation>
    </message>
    <message>
        <source>第 %1 个时段的时间无效，请按 08:00 的样式填写开始和结束时间（结束可为 24:00）。</source>
        <translation>Period %1 has an invalid time. Enter the start and end like 08:00 (the end may be 24:00).</translation>
    </message>
    <message>
        <source>第 %1 个时段的限速须在 1 到 9999999 KB/s 之间，请重新设置。</source>
        <translation>The limit of period %1 must be between 1 and 9999999 KB/s. Please set it again.</translation>
    </message>
</context>
<context>
    <name>Countdown</name>
    <message numerus="yes">
        <source>%n 秒</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CountdownDlg.xml</name>
    <message>
        <source>下载完成后</source>
        <translation>When downloads finish</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DesktopNotice</name>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
</context>
<context>
    <name>DownMenu.xml</name>
    <message>
        <source>下载管理菜单</source>
        <translation>Downloads menu</translation>
    </message>
    <message>
        <source>全部暂停</source>
        <translation>Pause all</translation>
    </message>
    <message>
        <source>全部开始</source>
        <translation>Start all</translation>
    </message>
    <message>
        <source>全部删除</source>
        <translation>Remove all</translation>
    </message>
    <message>
        <source>打开目录</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>下载完成后</source>
        <translation>When downloads finish</translation>
    </message>
    <message>
        <source>不做任何操作</source>
        <translation>Do nothing</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>睡眠</source>
        <translation>Sleep</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Shut down</translation>
    </message>
</context>
<context>
    <name>DownloadFailure</name>
    <message>
        <source>创建文件失败</source>
        <translation>The file could not be created</translation>
    </message>
    <message>
        <source>写文件失败</source>
        <translation>The file could not be written</translation>
    </message>
    <message>
        <source>读文件失败</source>
        <translation>The file could not be read</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>The file could not be renamed</translation>
    </message>
    <message>
        <source>文件片校验失败</source>
        <translation>A piece of the file failed its check</translation>
    </message>
    <message>
        <source>文件全文校验失败</source>
        <translation>The whole file failed its check</translation>
    </message>
    <message>
        <source>删除文件失败失败</source>
        <translation>The file could not be deleted</translation>
    </message>
    <message>
        <source>文件正被其他任务下载</source>
        <translation>The file is being downloaded by another task</translation>
    </message>
    <message>
        <source>文件名是下载中临时文件的名字</source>
        <translation>The file name is that of a download&apos;s temporary file</translation>
    </message>
    <message>
        <source>无效的DOWN地址</source>
        <translation>Invalid download address</translation>
    </message>
    <message>
        <source>下载地址已失效</source>
        <translation>The download address has expired</translation>
    </message>
    <message>
        <source>代理类型未知</source>
        <translation>Unknown proxy type</translation>
    </message>
    <message>
        <source>代理认证失败</source>
        <translation>Proxy authentication failed</translation>
    </message>
    <message>
        <source>http下载中无ip可用</source>
        <translation>No IP address is available for the HTTP download</translation>
    </message>
    <message>
        <source>任务超时</source>
        <translation>The task timed out</translation>
    </message>
    <message>
        <source>任务取消</source>
        <translation>The task was cancelled</translation>
    </message>
    <message>
        <source>MINITP崩溃</source>
        <translation>MINITP crashed</translation>
    </message>
    <message>
        <source>TaskId 非法</source>
        <translation>Invalid TaskId</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>DownloadItem.xml</name>
    <message>
        <source>下载进度</source>
        <translation>Download progress</translation>
    </message>
    <message>
        <source>暂停任务或删除任务</source>
        <translation>Pause or remove the task</translation>
    </message>
</context>
<context>
    <name>DownloadList</name>
    <message>
        <source> 已经下载过，点击“确定”将打开下载目录查看！</source>
        <translation> has been downloaded already. Click &quot;OK&quot; to open the download folder.</translation>
    </message>
    <message>
        <source> 下载失败，请联系客服处理！<byte value="xd"/>
错误原因：</source>
        <translation> could not be downloaded. Please contact customer service.<byte value="xd"/>
Reason: </translation>
    </message>
    <message>
        <source> 不是有效的文件名，无法下载，请联系客服处理！</source>
        <translation> is not a valid file name and cannot be downloaded. Please contact customer service.</translation>
    </message>
    <message>
        <source> 以 .part、.part.state 或 .part.state.new 结尾，这是下载中临时文件的名字，无法下载，请联系客服处理！</source>
        <translation> ends in .part, .part.state or .part.state.new, the names of a download&apos;s temporary files, and cannot be downloaded. Please contact customer service.</translation>
    </message>
    <message>
        <source> 的下载地址、文件名或下载目录过长（或含有无效字符），无法创建下载任务，请在设置中换一个较短的下载目录，或联系客服处理！</source>
        <translation>: its download address, file name or download folder is too long (or holds characters that are not allowed), so no download task can be created. Choose a shorter download folder in the settings, or contact customer service.</translation>
    </message>
    <message>
        <source> 正在由其他下载任务下载（可能是另一个打开的客户端），请等它完成后再试！</source>
        <translation> is being downloaded by another download task (perhaps in another open client). Please try again once it has finished.</translation>
    </message>
</context>
<context>
    <name>DownloadNotice</name>
    <message>
        <source>下载完成</source>
        <translation>Download complete</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download failed</translation>
    </message>
    <message>
        <source>错误原因：</source>
        <translation>Reason: </translation>
    </message>
</context>
<context>
    <name>DownloadRow</name>
    <message>
        <source>磁盘空间不足，已暂停</source>
        <translation>Paused: disk full</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>准备就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>0 KB/s</source>
        <translation>0 KB/s</translation>
    </message>
    <message>
        <source>下载中</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>正在启动任务</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>正在停止任务</source>
        <translation>Stopping</translation>
    </message>
    <message>
        <source>未知状态</source>
        <translation>Unknown state</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>正在更新下载地址</source>
        <translation>Renewing the address</translation>
    </message>
    <message>
        <source>下载失败：%1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>暂停任务</source>
        <translation>Pause task</translation>
    </message>
    <message>
        <source>启动任务</source>
        <translation>Start task</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>删除任务</source>
        <translation>Delete task</translation>
    </message>
    <message>
        <source>转到文件</source>
        <translation>Show file</translation>
    </message>
    <message>
        <source>%1或%2</source>
        <translation>%1 or %2</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1，%2，%3%</source>
        <translation>%1, %2, %3%</translation>
    </message>
    <message>
        <source>等待中</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>校验中</source>
        <translation>Verifying</translation>
    </message>
    <message>
        <source>按计划暂停</source>
        <translation>Paused by schedule</translation>
    </message>
    <message>
        <source>%1MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1MB/s</source>
        <translation>%1 MB/s</translation>
    </message>
    <message>
        <source>%1 剩余 %2</source>
        <translation>%1, %2 left</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 已暂停：磁盘空间不足！<byte value="xd"/>
保存目录：%2<byte value="xd"/>
还需 %3，可用 %4。请释放空间后在任务菜单中点击“%5”继续下载。</source>
        <translation>%1 is paused: the disk is full.<byte value="xd"/>
Download folder: %2<byte value="xd"/>
%3 more is needed and %4 is free. Free some space, then click &quot;%5&quot; in the task&apos;s menu to go on downloading.</translation>
    </message>
</context>
<context>
    <name>FolderDialog</name>
    <message>
        <source>请选择您的配置存放文件夹:</source>
        <translation>Choose a folder:</translation>
    </message>
</context>
<context>
    <name>GameItem.xml</name>
    <message>
        <source>查看详情</source>
        <translation>View details</translation>
    </message>
</context>
<context>
    <name>LicenseDlg.xml</name>
    <message>
        <source>用户协议</source>
        <translation>User Agreement</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>协议全文</source>
        <translation>Full agreement</translation>
    </message>
</context>
<context>
    <name>LoadingDlg.xml</name>
    <message>
        <source>正在加载</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>正在加载…</source>
        <translation>Loading…</translation>
    </message>
</context>
<context>
    <name>LogindPower</name>
    <message>
        <source>正在下载</source>
        <translation>Downloading</translation>
    </message>
</context>
<context>
    <name>Menu.xml</name>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>用户协议</source>
        <translation>User Agreement</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>Message</name>
    <message>
        <source>链接服务器失败，请检查您的网络！</source>
        <translation>Could not reach the server. Please check your network.</translation>
    </message>
    <message>
        <source>未知原因导致支付失败！
请关闭软件并尝试再次打开！</source>
        <translation>The payment failed for an unknown reason.
Please close the program and open it again.</translation>
    </message>
    <message>
        <source>未知原因导致支付方式错误！
请关闭软件并尝试再次打开！</source>
        <translation>The payment method failed for an unknown reason.
Please close the program and open it again.</translation>
    </message>
    <message>
        <source>未知原因导致查询失败！
请关闭软件并尝试再次打开！</source>
        <translation>The query failed for an unknown reason.
Please close the program and open it again.</translation>
    </message>
    <message>
        <source>服务器发生错误！
请联系客服进行处理！</source>
        <translation>The server had an error.
Please contact customer service.</translation>
    </message>
    <message>
        <source>请求服务器失败，请检查您的网络状态！</source>
        <translation>The request to the server failed. Please check your network.</translation>
    </message>
    <message>
        <source>无法保存设置，请检查设置文件夹是否可以写入：</source>
        <translation>The settings cannot be saved. Please check that this folder can be written to: </translation>
    </message>
    <message>
        <source>
本次下载的文件将保存到：</source>
        <translation>
This time, downloads are saved to: </translation>
    </message>
    <message>
        <source>无法设置开机自动启动，请检查文件夹是否可以写入：</source>
        <translation>Start with the session cannot be set. Please check that this folder can be written to: </translation>
    </message>
    <message>
        <source>找不到桌面文件夹，无法创建桌面快捷方式。</source>
        <translation>No desktop folder was found, so the desktop shortcut cannot be created.</translation>
    </message>
    <message>
        <source>无法创建桌面快捷方式，请检查文件夹是否可以写入：</source>
        <translation>The desktop shortcut cannot be created. Please check that this folder can be written to: </translation>
    </message>
    <message>
        <source>付款完成，将为您跳转至[我的订单]，请自行下载游戏！</source>
        <translation>Payment complete. Taking you to [My orders], where you can download your game.</translation>
    </message>
    <message>
        <source>更新引擎初始化失败
请前往官方网站下载最新版本!</source>
        <translation>The download engine failed to start.
Please download the latest version from the official website.</translation>
    </message>
    <message>
        <source>系统信息已复制到剪切板中，请在客服对话中粘贴即可!</source>
        <translation>Your system information has been copied to the clipboard. Paste it into the customer service chat.</translation>
    </message>
    <message>
        <source>您确定删除全部下载任务吗 ？
未完成的下载将被清除，已下载完成的文件会保留。</source>
        <translation>Remove all download tasks?
Unfinished downloads are deleted; finished files are kept.</translation>
    </message>
    <message>
        <source>睡眠失败：系统拒绝了请求。</source>
        <translation>Could not sleep: the system refused.</translation>
    </message>
    <message>
        <source>关机失败：系统拒绝了请求。</source>
        <translation>Could not shut down: the system refused.</translation>
    </message>
    <message>
        <source>尊贵的永久用户，请自行下载享用游戏！</source>
        <translation>As a lifetime member, just download your game and enjoy!</translation>
    </message>
    <message>
        <source>付款完成，请自行下载游戏！</source>
        <translation>Payment complete. You can now download your game.</translation>
    </message>
    <message>
        <source>您设置的文件夹不存在，请重新设置。</source>
        <translation>The folder you chose does not exist. Please choose another.</translation>
    </message>
    <message>
        <source>您设置的文件夹非本地磁盘，请重新设置。</source>
        <translation>The folder you chose is not on a local disk. Please choose another.</translation>
    </message>
    <message>
        <source>同时下载的任务数须在 1 到 16 之间，请重新设置。</source>
        <translation>Downloads at once must be between 1 and 16. Please set it again.</translation>
    </message>
    <message>
        <source>请选择要下载的文件</source>
        <translation>Please choose the files to download.</translation>
    </message>
    <message>
        <source>尊贵的VIP用户，将为您跳转至[我的订单]，请自行下载享用游戏！</source>
        <translation>Welcome, VIP member! Taking you to [My orders], where you can download your games.</translation>
    </message>
    <message>
        <source>支付失败，请联系客服！</source>
        <translation>The payment failed. Please contact customer service.</translation>
    </message>
    <message>
        <source>等待时间过长，二维码已经失效！</source>
        <translation>You waited too long: the QR code has expired.</translation>
    </message>
    <message>
        <source>您确定退出程序吗 ？</source>
        <translation>Quit the program?</translation>
    </message>
    <message>
        <source>请填写正确的代理服务器地址和端口（1 - 65535）。</source>
        <translation>Please enter a valid proxy address and port (1 - 65535).</translation>
    </message>
    <message>
        <source>没有找到可以打开文件夹的程序，请手动打开：
</source>
        <translation>No program was found to open the folder. Please open it yourself:
</translation>
    </message>
    <message>
        <source>没有找到可以打开网页的浏览器，请复制以下地址访问：
</source>
        <translation>No web browser was found. Please copy this address to visit it:
</translation>
    </message>
    <message>
        <source>确定删除下载任务“%1”吗？
已下载的部分将被删除。</source>
        <translation>Remove the download task &quot;%1&quot;?
What has been downloaded is deleted.</translation>
    </message>
</context>
<context>
    <name>MessageDlg.xml</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>OptionDlg.xml</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>下载目录</source>
        <translation>Download folder</translation>
    </message>
    <message>
        <source>更改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>剩余: 0 GB</source>
        <translation>Free: 0 GB</translation>
    </message>
    <message>
        <source>关闭主面板时</source>
        <translation>When closing the main window</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>最小化，不退出</source>
        <translation>Minimize, keep running</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>退出时保留未完成的下载</source>
        <translation>Keep unfinished downloads on quit</translation>
    </message>
    <message>
        <source>下载限速</source>
        <translation>Speed limit</translation>
    </message>
    <message>
        <source>下载限速（KB/s）</source>
        <translation>Speed limit (KB/s)</translation>
    </message>
    <message>
        <source>0 表示不限速</source>
        <translation>0 means no limit</translation>
    </message>
    <message>
        <source>计划</source>
        <translation>Schedule</translation>
    </message>
    <message>
        <source>限速计划</source>
        <translation>Speed schedule</translation>
    </message>
    <message>
        <source>同时下载</source>
        <translation>Up to</translation>
    </message>
    <message>
        <source>同时下载任务数</source>
        <translation>Downloads at once</translation>
    </message>
    <message>
        <source>个任务</source>
        <translation>at once</translation>
    </message>
    <message>
        <source>1 - 16，其余任务排队等待</source>
        <translation>1 - 16, the rest wait in line</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>创建桌面快捷方式</source>
        <translation>Desktop shortcut</translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation>Start on login</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>语言：跟随系统</source>
        <translation>Language: as the system</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>语言：中文</source>
        <translation>Language: Chinese</translation>
    </message>
    <message>
        <source>语言：English</source>
        <translation>Language: English</translation>
    </message>
    <message>
        <source>代理</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>测试代理</source>
        <translation>Test the proxy</translation>
    </message>
    <message>
        <source>不使用代理</source>
        <translation>No proxy</translation>
    </message>
    <message>
        <source>使用系统代理</source>
        <translation>System proxy</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>HTTP 代理</source>
        <translation>HTTP proxy</translation>
    </message>
    <message>
        <source>SOCKS5 代理</source>
        <translation>SOCKS5 proxy</translation>
    </message>
    <message>
        <source>代理服务器地址</source>
        <translation>Proxy server address</translation>
    </message>
    <message>
        <source>服务器地址</source>
        <translation>Server address</translation>
    </message>
    <message>
        <source>代理服务器端口</source>
        <translation>Proxy server port</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>代理用户名</source>
        <translation>Proxy user name</translation>
    </message>
    <message>
        <source>用户名（可选）</source>
        <translation>User name (optional)</translation>
    </message>
    <message>
        <source>代理密码</source>
        <translation>Proxy password</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>未找到密钥环，密码仅在本次运行中保留</source>
        <translation>No keyring found: the password is kept for this session only</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>OrderFiles</name>
    <message numerus="yes">
        <source>共计：%n 个文件</source>
        <translation>
            <numerusform>Total: %n file</numerusform>
            <numerusform>Total: %n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OrderFiles.xml</name>
    <message>
        <source>选择下载文件</source>
        <translation>Choose files to download</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>文件列表</source>
        <translation>File list</translation>
    </message>
    <message>
        <source>共计：0 个文件</source>
        <translation>Total: 0 files</translation>
    </message>
    <message>
        <source>开始下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>正在获取文件列表…</source>
        <translation>Fetching the file list…</translation>
    </message>
    <message>
        <source>文件列表获取失败</source>
        <translation>Could not fetch the file list</translation>
    </message>
    <message>
        <source>请关闭窗口后重试，或联系客服处理</source>
        <translation>Close the window and try again, or contact support</translation>
    </message>
</context>
<context>
    <name>OrderItem.xml</name>
    <message>
        <source>支付</source>
        <translation>Pay</translation>
    </message>
</context>
<context>
    <name>Pages/CenterFrame.xml</name>
    <message>
        <source>游戏中心</source>
        <translation>Games</translation>
    </message>
    <message>
        <source>精选好游戏，购买后即可高速下载</source>
        <translation>Hand-picked games, fast downloads once bought</translation>
    </message>
    <message>
        <source>搜索游戏</source>
        <translation>Search games</translation>
    </message>
    <message>
        <source>游戏列表</source>
        <translation>Game list</translation>
    </message>
    <message>
        <source>没有找到相关游戏</source>
        <translation>No games found</translation>
    </message>
    <message>
        <source>换个关键词试试，按 Esc 显示全部游戏</source>
        <translation>Try other words, or press Esc to see every game</translation>
    </message>
</context>
<context>
    <name>Pages/CreateOrder.xml</name>
    <message>
        <source>赠送内容</source>
        <translation>Included free</translation>
    </message>
    <message>
        <source>赠送内容列表</source>
        <translation>Free extras</translation>
    </message>
    <message>
        <source>增值插件</source>
        <translation>Add-ons</translation>
    </message>
    <message>
        <source>增值插件列表</source>
        <translation>Add-on list</translation>
    </message>
    <message>
        <source>支付方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>支付宝</source>
        <translation>Alipay</translation>
    </message>
    <message>
        <source>微信支付</source>
        <translation>WeChat Pay</translation>
    </message>
    <message>
        <source>合计</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>应付</source>
        <translation>To pay</translation>
    </message>
    <message>
        <source>¥</source>
        <translation>¥</translation>
    </message>
    <message>
        <source>券后99.00，立即开通</source>
        <translation>Join now: ¥99.00 with coupon</translation>
    </message>
    <message>
        <source>立即支付</source>
        <translation>Pay now</translation>
    </message>
</context>
<context>
    <name>Pages/DetailFrame.xml</name>
    <message>
        <source>上一张</source>
        <translation>Previous picture</translation>
    </message>
    <message>
        <source>下一张</source>
        <translation>Next picture</translation>
    </message>
    <message>
        <source>评分</source>
        <translation>Rating</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>发行商</source>
        <translation>Publisher</translation>
    </message>
    <message>
        <source>发行日期</source>
        <translation>Released</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Languages</translation>
    </message>
    <message>
        <source>券后99.00，{b}永久会员{/b}</source>
        <translation>{b}Lifetime membership{/b}: ¥99.00 with coupon</translation>
    </message>
    <message>
        <source>选择版本</source>
        <translation>Choose a version</translation>
    </message>
    <message>
        <source>版本列表</source>
        <translation>Versions</translation>
    </message>
</context>
<context>
    <name>Pages/DownloadFrame.xml</name>
    <message>
        <source>下载管理</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>打开目录</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>更多</source>
        <translation>More</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>状态与进度</source>
        <translation>Status and progress</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Task</translation>
    </message>
    <message>
        <source>下载列表</source>
        <translation>Download list</translation>
    </message>
    <message>
        <source>暂无下载任务</source>
        <translation>No downloads yet</translation>
    </message>
    <message>
        <source>购买游戏后，在“我的订单”中选择文件即可开始下载</source>
        <translation>Once you buy a game, choose its files in &quot;My orders&quot; to download them</translation>
    </message>
</context>
<context>
    <name>Pages/HelpFrame.xml</name>
    <message>
        <source>使用帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>常见问题与使用说明</source>
        <translation>Questions and how-tos</translation>
    </message>
    <message>
        <source>帮助文档</source>
        <translation>Help document</translation>
    </message>
</context>
<context>
    <name>Pages/OrdersFrame.xml</name>
    <message>
        <source>我的订单</source>
        <translation>My orders</translation>
    </message>
    <message>
        <source>已支付的订单可随时重新下载</source>
        <translation>Paid orders can be downloaded again at any time</translation>
    </message>
    <message>
        <source>商品</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>下单时间</source>
        <translation>Ordered</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>订单列表</source>
        <translation>Order list</translation>
    </message>
    <message>
        <source>暂无订单</source>
        <translation>No orders yet</translation>
    </message>
    <message>
        <source>在游戏中心挑选喜欢的游戏吧</source>
        <translation>Find a game you like in Games</translation>
    </message>
</context>
<context>
    <name>Pages/PayMember.xml</name>
    <message>
        <source>永久会员</source>
        <translation>Lifetime membership</translation>
    </message>
    <message>
        <source>一次开通，永久有效：全场游戏及修改器、地图包免费下载，专属客服优先响应。</source>
        <translation>Join once, yours for life: every game, trainer and map pack free to download, with priority support.</translation>
    </message>
    <message>
        <source>✓ 全部游戏免费</source>
        <translation>✓ Every game free</translation>
    </message>
    <message>
        <source>✓ 后续新游同享</source>
        <translation>✓ New games included</translation>
    </message>
    <message>
        <source>✓ 高速下载通道</source>
        <translation>✓ Fast downloads</translation>
    </message>
    <message>
        <source>会员价格</source>
        <translation>Member price</translation>
    </message>
    <message>
        <source>¥</source>
        <translation>¥</translation>
    </message>
    <message>
        <source>原价</source>
        <translation>Was</translation>
    </message>
    <message>
        <source>立省</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>元</source>
        <translation>yuan</translation>
    </message>
    <message>
        <source>会员权益</source>
        <translation>Member benefits</translation>
    </message>
    <message>
        <source>全场游戏免费下载，无需单独下单</source>
        <translation>Every game free to download, no separate orders</translation>
    </message>
    <message>
        <source>修改器与地图包同样免费</source>
        <translation>Trainers and map packs free too</translation>
    </message>
    <message>
        <source>专属在线客服，优先响应</source>
        <translation>Dedicated online support, answered first</translation>
    </message>
    <message>
        <source>支付方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>支付宝</source>
        <translation>Alipay</translation>
    </message>
    <message>
        <source>微信支付</source>
        <translation>WeChat Pay</translation>
    </message>
    <message>
        <source>立即开通</source>
        <translation>Join now</translation>
    </message>
</context>
<context>
    <name>PromptDlg.xml</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ProxySection</name>
    <message>
        <source>正在测试…</source>
        <translation>Testing…</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>代理服务器拒绝连接</source>
        <translation>The proxy refused the connection</translation>
    </message>
    <message>
        <source>代理服务器需要用户名和密码</source>
        <translation>The proxy needs a user name and password</translation>
    </message>
    <message>
        <source>用户名或密码错误</source>
        <translation>Wrong user name or password</translation>
    </message>
    <message>
        <source>无法连接到代理服务器</source>
        <translation>Cannot reach the proxy</translation>
    </message>
    <message>
        <source>无法连接到商店</source>
        <translation>Cannot reach the store</translation>
    </message>
    <message>
        <source>商店的证书未通过验证</source>
        <translation>The store&apos;s certificate failed verification</translation>
    </message>
    <message>
        <source>请填写服务器地址和端口</source>
        <translation>Enter the server address and port</translation>
    </message>
    <message>
        <source>未找到密钥环，密码仅在本次运行中保留</source>
        <translation>No keyring found: the password is kept for this session only</translation>
    </message>
</context>
<context>
    <name>QrcodeDlg.xml</name>
    <message>
        <source>扫码支付</source>
        <translation>Scan to pay</translation>
    </message>
    <message>
        <source>请使用支付宝扫码支付</source>
        <translation>Scan with Alipay to pay</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>应付金额</source>
        <translation>Amount due</translation>
    </message>
    <message>
        <source>¥</source>
        <translation>¥</translation>
    </message>
    <message>
        <source>正在生成支付二维码…</source>
        <translation>Creating the payment code…</translation>
    </message>
    <message>
        <source>支付二维码</source>
        <translation>Payment QR code</translation>
    </message>
    <message>
        <source>请在二维码失效前完成支付</source>
        <translation>Please pay before the code expires</translation>
    </message>
    <message>
        <source>支付完成后窗口将自动关闭</source>
        <translation>This window closes by itself once you have paid</translation>
    </message>
    <message>
        <source>支付即表示同意</source>
        <translation>By paying you accept the</translation>
    </message>
    <message>
        <source>《用户协议》</source>
        <translation>User Agreement</translation>
    </message>
</context>
<context>
    <name>ReleaseDlg.xml</name>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>游戏中心</source>
        <translation>Games</translation>
    </message>
    <message>
        <source>下载管理</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>我的订单</source>
        <translation>My orders</translation>
    </message>
    <message>
        <source>使用帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>永久会员 限时特惠</source>
        <translation>Lifetime offer</translation>
    </message>
    <message>
        <source>{b}99.00{/b} 元成为永久会员，所有游戏及修改器地图包，全部免费下！</source>
        <translation>Become a lifetime member for ¥{b}99.00{/b} and download every game, trainer and map pack free!</translation>
    </message>
    <message>
        <source>点击此处</source>
        <translation>Click here</translation>
    </message>
    <message>
        <source>联系客服</source>
        <translation>Customer service</translation>
    </message>
    <message>
        <source>打开下载目录</source>
        <translation>Open the download folder</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>ScheduleDlg.xml</name>
    <message>
        <source>限速计划</source>
        <translation>Speed schedule</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>在选中的日子，于各时段内全速、限速或暂停下载；时段之外按设置中的“下载限速”。结束不晚于开始的时段在次日结束；时段重叠时，开始较晚的优先。</source>
        <translation>On the days chosen, each period runs downloads at full speed, limited or paused; other times follow the &quot;Speed limit&quot; setting. A period ending at or before its start ends the next day; where periods overlap, the later start wins.</translation>
    </message>
    <message>
        <source>时段列表</source>
        <translation>Periods</translation>
    </message>
    <message>
        <source>尚未添加时段</source>
        <translation>No periods yet</translation>
    </message>
    <message>
        <source>点击“添加时段”，为一周中的某些时间另定下载速度</source>
        <translation>Click &quot;Add period&quot; to set another speed for some times of the week</translation>
    </message>
    <message>
        <source>添加时段</source>
        <translation>Add period</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ScheduleItem.xml</name>
    <message>
        <source>一</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>二</source>
        <translation>Tu</translation>
    </message>
    <message>
        <source>三</source>
        <translation>We</translation>
    </message>
    <message>
        <source>四</source>
        <translation>Th</translation>
    </message>
    <message>
        <source>五</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>六</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>日</source>
        <translation>Su</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>全速</source>
        <translation>Full</translation>
    </message>
    <message>
        <source>限速</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>删除时段</source>
        <translation>Remove period</translation>
    </message>
</context>
<context>
    <name>ScheduleText</name>
    <message>
        <source>按计划暂停至 %1</source>
        <translation>Paused until %1</translation>
    </message>
    <message>
        <source>按计划暂停至明天 %1</source>
        <translation>Paused until tomorrow %1</translation>
    </message>
    <message>
        <source>按计划暂停至周%1 %2</source>
        <translation>Paused until %1 %2</translation>
    </message>
    <message>
        <source>按计划全速下载</source>
        <translation>Full speed by schedule</translation>
    </message>
    <message>
        <source>按计划限速 %1 KB/s</source>
        <translation>Limited to %1 KB/s</translation>
    </message>
    <message>
        <source>按计划暂停</source>
        <translation>Paused by schedule</translation>
    </message>
    <message>
        <source>一</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>二</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>三</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>四</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>五</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>六</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>日</source>
        <translation>Sun</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>获取用户信息失败，请检查您的系统！</source>
        <translation>Could not read the user information. Please check your system.</translation>
    </message>
    <message>
        <source>获取用户标识失败，请检查您的系统！</source>
        <translation>Could not make the user identifier. Please check your system.</translation>
    </message>
    <message>
        <source>数据加载失败，文件可能被破坏，请重新下载使用！</source>
        <translation>Loading the data failed; the file may be damaged. Please download the program again.</translation>
    </message>
    <message>
        <source>无法确认程序是否已在运行：
%1 不是普通文件，请删除它后重新启动。</source>
        <translation>Cannot tell whether the program is already running:
%1 is not a regular file. Please delete it and start again.</translation>
    </message>
    <message>
        <source>无法确认程序是否已在运行：
无法打开 %1（%2），请检查它所在的文件夹后重新启动。</source>
        <translation>Cannot tell whether the program is already running:
%1 cannot be opened (%2). Please check its folder and start again.</translation>
    </message>
    <message>
        <source>无法获取资源文件，文件已损坏，请重新下载使用！</source>
        <translation>The resource file cannot be read; it is damaged. Please download the program again.</translation>
    </message>
    <message>
        <source>迅雷组件安装失败，请重新下载安装！</source>
        <translation>Installing the download component failed. Please download and install the program again.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>VersionItem.xml</name>
    <message>
        <source>¥</source>
        <translation>¥</translation>
    </message>
    <message>
        <source>立即购买</source>
        <translation>Buy now</translation>
    </message>
</context>
</TS>
