<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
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
    <name>ScheduleText</name>
    <message>
        <source>按计划暂停至 %1</source>
        <translation>Paused by schedule until %1</translation>
    </message>
    <message>
        <source>按计划暂停至明天 %1</source>
        <translation>Paused by schedule until tomorrow %1</translation>
    </message>
    <message>
        <source>按计划暂停至周%1 %2</source>
        <translation>Paused by schedule until %1 %2</translation>
    </message>
    <message>
        <source>按计划全速下载</source>
        <translation>Full speed by schedule</translation>
    </message>
    <message>
        <source>按计划限速 %1 KB/s</source>
        <translation>Limited to %1 KB/s by schedule</translation>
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
</TS>
