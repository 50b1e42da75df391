<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AboutCard</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>数据范围</source>
        <translation>Data scope</translation>
    </message>
    <message>
        <source>只写本机健康，不联网</source>
        <translation>Writes only to this computer&apos;s Health; never goes online</translation>
    </message>
    <message>
        <source>活动</source>
        <translation>Activities</translation>
    </message>
    <message>
        <source>户外跑步 / 室内跑步 / 户外行走 / 户外骑行</source>
        <translation>Outdoor run / Treadmill run / Outdoor walk / Outdoor ride</translation>
    </message>
    <message>
        <source>卡路里</source>
        <translation>Calories</translation>
    </message>
    <message>
        <source>round(体重 × 公里 × 1.036/0.85/0.5)</source>
        <translation>round(weight × km × 1.036/0.85/0.5)</translation>
    </message>
    <message>
        <source>恢复默认设置</source>
        <translation>Restore defaults</translation>
    </message>
</context>
<context>
    <name>ActionsCard</name>
    <message>
        <source>正在写入健康…</source>
        <translation>Writing to Health…</translation>
    </message>
    <message>
        <source>生成并写入「健康」</source>
        <translation>Generate and write to Health</translation>
    </message>
    <message>
        <source>这台设备没有健康数据源，写入会失败；代码路径不变。</source>
        <translation>This computer has no health data source, so writing will fail; everything else works the same.</translation>
    </message>
    <message>
        <source>历史记录没能保存：</source>
        <translation>The history could not be saved:</translation>
    </message>
    <message>
        <source>改动先留在本次运行里，下次写入成功时一并保存。</source>
        <translation>Changes are kept for this session and saved with the next successful write.</translation>
    </message>
    <message>
        <source>今日计数没能保存：</source>
        <translation>Today&apos;s count could not be saved:</translation>
    </message>
    <message>
        <source>历史记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>清空预览</source>
        <translation>Clear preview</translation>
    </message>
</context>
<context>
    <name>ActivityCard</name>
    <message>
        <source>活动类型</source>
        <translation>Activity type</translation>
    </message>
    <message>
        <source>从记录导入…</source>
        <translation>From a recording…</translation>
    </message>
    <message>
        <source>用一次真实运动的 FIT / TCX / GPX 文件填好类型、时长、距离、开始时刻、步频和路线</source>
        <translation>Fills in the kind, duration, distance, time of day, cadence and route from a recorded workout (FIT / TCX / GPX)</translation>
    </message>
</context>
<context>
    <name>ActivityKind</name>
    <message>
        <source>户外跑步</source>
        <translation>Outdoor run</translation>
    </message>
    <message>
        <source>室外 · 可带路线</source>
        <translation>Route optional</translation>
    </message>
    <message>
        <source>室内跑步</source>
        <translation>Treadmill run</translation>
    </message>
    <message>
        <source>跑步机 · 无路线</source>
        <translation>Treadmill · no route</translation>
    </message>
    <message>
        <source>户外行走</source>
        <translation>Outdoor walk</translation>
    </message>
    <message>
        <source>户外骑行</source>
        <translation>Outdoor ride</translation>
    </message>
</context>
<context>
    <name>AppScrollBar</name>
    <message>
        <source>滚动条</source>
        <translation>Scroll bar</translation>
    </message>
</context>
<context>
    <name>BatchCommand</name>
    <message>
        <source>进度 %1/%2 · 用时 %3 · 正在生成 %4</source>
        <translation>Progress %1/%2 · elapsed %3 · generating %4</translation>
    </message>
</context>
<context>
    <name>BatchRun</name>
    <message>
        <source>· 计划 %1 天 × %2 条 = %3 条</source>
        <translation>· Plan: days %1 × %2 a day = %3 in all</translation>
    </message>
    <message>
        <source>· 收到中止请求，当前这条写完后停下</source>
        <translation>· Stop requested: stopping after the current workout</translation>
    </message>
    <message>
        <source>✗ 今日上限已满，停止</source>
        <translation>✗ Today&apos;s limit reached, stopping</translation>
    </message>
    <message>
        <source>今日已生成 %1 条，达到上限 %2 条/天，批量停止。</source>
        <translation>%1 workouts generated today, the limit of %2 a day is reached; the batch stopped.</translation>
    </message>
    <message>
        <source>· 已中止：成功 %1 条 / 失败 %2 条</source>
        <translation>· Stopped: %1 succeeded / %2 failed</translation>
    </message>
    <message>
        <source>· 完成：成功 %1 条 / 失败 %2 条</source>
        <translation>· Done: %1 succeeded / %2 failed</translation>
    </message>
    <message>
        <source>✗ %1 写导出文件失败：%2</source>
        <translation>✗ %1 Could not write the export files: %2</translation>
    </message>
    <message>
        <source> · 文件 %1</source>
        <translation> · files %1</translation>
    </message>
    <message>
        <source>✗ %1 写入失败：%2</source>
        <translation>✗ %1 Write failed: %2</translation>
    </message>
    <message>
        <source>✓ %1 %2 · 样本 %3</source>
        <translation>✓ %1 %2 · %3 samples</translation>
    </message>
    <message>
        <source> · 路线 %1 点</source>
        <translation> · route %1 points</translation>
    </message>
    <message>
        <source>✗ 健康数据库被另一个程序锁住，停止</source>
        <translation>✗ The health database is locked by another program, stopping</translation>
    </message>
    <message>
        <source>健康数据库被另一个程序锁住，批量停止：关掉占用它的程序后再试。（%1）</source>
        <translation>The health database is locked by another program; the batch stopped. Close the program using it and try again. (%1)</translation>
    </message>
    <message>
        <source> · 未记入历史</source>
        <translation> · not in history</translation>
    </message>
    <message>
        <source>，其中 %1 条未记入历史</source>
        <translation>, %1 of them not in the history</translation>
    </message>
    <message>
        <source>· 先前未记入历史的 %1 条已补记</source>
        <translation>· %1 earlier workouts missing from the history were added</translation>
    </message>
</context>
<context>
    <name>BodyCard</name>
    <message>
        <source>心率（Karvonen 心率储备）· 步频 · 体重</source>
        <translation>Heart rate (Karvonen HR reserve) · Cadence · Weight</translation>
    </message>
    <message>
        <source>步频（步/分钟）</source>
        <translation>Cadence (steps/min)</translation>
    </message>
    <message>
        <source>体重（kg，用于算卡路里）</source>
        <translation>Weight (kg, for calories)</translation>
    </message>
</context>
<context>
    <name>ConfirmQuestion</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DateField</name>
    <message>
        <source>上个月</source>
        <translation>Previous month</translation>
    </message>
    <message>
        <source>%1年%2月</source>
        <translation>%2/%1</translation>
    </message>
    <message>
        <source>下个月</source>
        <translation>Next month</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>%1年%2月%3日</source>
        <translation>%3/%2/%1</translation>
    </message>
</context>
<context>
    <name>DefaultsCard</name>
    <message>
        <source>默认值</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>默认体重（kg）</source>
        <translation>Default weight (kg)</translation>
    </message>
    <message>
        <source>默认配速（秒/公里）</source>
        <translation>Default pace (sec/km)</translation>
    </message>
    <message>
        <source>默认时长（分钟）</source>
        <translation>Default duration (min)</translation>
    </message>
    <message>
        <source>默认距离（km）</source>
        <translation>Default distance (km)</translation>
    </message>
    <message>
        <source>默认步频</source>
        <translation>Default cadence</translation>
    </message>
    <message>
        <source>默认值在打开「生成」页时带入；已改过的单条参数不会被覆盖。</source>
        <translation>Defaults are filled in when the Generate tab opens; values you have already changed there are kept.</translation>
    </message>
</context>
<context>
    <name>ExportCard</name>
    <message>
        <source>导出文件</source>
        <translation>Export files</translation>
    </message>
    <message>
        <source>生成导出文件</source>
        <translation>Create export files</translation>
    </message>
    <message>
        <source>TCX / FIT / GPX 三份，纯本地拼装；点一行可另存到任意文件夹，或在文件夹中显示。</source>
        <translation>TCX / FIT / GPX, built entirely on this computer; click a row to save a copy to any folder or show it in its folder.</translation>
    </message>
    <message>
        <source>已另存到 %1</source>
        <translation>Saved to %1</translation>
    </message>
    <message>
        <source>已复制路径</source>
        <translation>Path copied</translation>
    </message>
</context>
<context>
    <name>ExportFormat</name>
    <message>
        <source>Garmin / Strava / Keep 都吃</source>
        <translation>Works with Garmin / Strava / Keep</translation>
    </message>
    <message>
        <source>Keep 导入首选，带心率与分圈</source>
        <translation>Best for Keep imports, with heart rate and laps</translation>
    </message>
    <message>
        <source>只含路线，华为 / 小米运动健康可导入</source>
        <translation>Route only; Huawei Health / Mi Fitness can import it</translation>
    </message>
</context>
<context>
    <name>FileCopy</name>
    <message>
        <source>「%1」不是普通文件（管道、设备或文件夹）</source>
        <translation>&quot;%1&quot; is not a regular file (a pipe, device or folder)</translation>
    </message>
    <message>
        <source>只能存到本机的文件夹</source>
        <translation>Only a folder on this computer can be chosen</translation>
    </message>
</context>
<context>
    <name>FileDialogFace</name>
    <message>
        <source>上一级文件夹</source>
        <translation>Parent folder</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>文件夹，%1</source>
        <translation>Folder, %1</translation>
    </message>
    <message>
        <source>这个文件夹里没有可选的文件</source>
        <translation>No files to choose in this folder</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
</context>
<context>
    <name>FitWriter</name>
    <message>
        <source>FIT 只能记录 1989-12-31 到 2126-02-06 之间的时间，没有写 FIT 文件。</source>
        <translation>FIT can only hold times between 1989-12-31 and 2126-02-06; no FIT file was written.</translation>
    </message>
</context>
<context>
    <name>GenerateCommand</name>
    <message>
        <source>这次运动没有路线，GPX 只含路线：没有写 GPX 文件。</source>
        <translation>This workout has no route and a GPX file holds only the route: no GPX file was written.</translation>
    </message>
</context>
<context>
    <name>GenerateModel</name>
    <message>
        <source>解析到 %1 个点</source>
        <translation>%1 points read</translation>
    </message>
    <message>
        <source>至少需要两个合法点</source>
        <translation>At least two valid points are needed</translation>
    </message>
    <message>
        <source>写导出文件失败：%1</source>
        <translation>Could not write the export files: %1</translation>
    </message>
    <message>
        <source>日期仍是「开始时间」里的那天，可以再改。</source>
        <translation>The day is still the one under Start time; change it there.</translation>
    </message>
</context>
<context>
    <name>GenerationError</name>
    <message>
        <source>距离必须大于 0</source>
        <translation>Distance must be more than 0</translation>
    </message>
    <message>
        <source>距离超过 50 公里</source>
        <translation>Distance over 50 km</translation>
    </message>
    <message>
        <source>时长超过 4 小时</source>
        <translation>Duration over 4 hours</translation>
    </message>
    <message>
        <source>%1最快只能 %2 一公里，现在是 %3</source>
        <translation>%1: the fastest allowed pace is %2 per km, this is %3</translation>
    </message>
    <message>
        <source>%1最慢只能 %2 一公里</source>
        <translation>%1: the slowest allowed pace is %2 per km</translation>
    </message>
    <message>
        <source>轨迹点太多（超过 %1 个）</source>
        <translation>Too many route points (more than %1)</translation>
    </message>
    <message>
        <source>粘贴的坐标不足两个点，或者格式不是 lat,lng。</source>
        <translation>The pasted coordinates have fewer than two points, or are not in lat,lng form.</translation>
    </message>
    <message>
        <source>路线库还没选一条路线。</source>
        <translation>No route is selected from the library yet.</translation>
    </message>
</context>
<context>
    <name>HealthAccess</name>
    <message>
        <source>未知的数据类型：%1</source>
        <translation>Unknown data type: %1</translation>
    </message>
    <message>
        <source>无法保存权限设置</source>
        <translation>Could not save the permission settings</translation>
    </message>
</context>
<context>
    <name>HealthAccessCard</name>
    <message>
        <source>已允许写入</source>
        <translation>Allowed</translation>
    </message>
    <message>
        <source>已拒绝，写入时会被拒</source>
        <translation>Denied; writes will be refused</translation>
    </message>
    <message>
        <source>尚未决定，下次写入时询问</source>
        <translation>Not decided; you&apos;ll be asked on the next write</translation>
    </message>
    <message>
        <source>健康数据访问</source>
        <translation>Health data access</translation>
    </message>
    <message>
        <source>数据库文件</source>
        <translation>Database file</translation>
    </message>
    <message>
        <source>在文件夹中显示</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>Paceloom 在本机「健康」数据库里的写入权限，改动立即生效；拒绝「体能训练」后写入会被拒绝。</source>
        <translation>Paceloom&apos;s write permissions in this computer&apos;s Health database. Changes apply at once; with &quot;Workouts&quot; denied, writes are refused.</translation>
    </message>
</context>
<context>
    <name>HealthCommands</name>
    <message>
        <source>跑步</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>步行</source>
        <translation>Walking</translation>
    </message>
    <message>
        <source>骑行</source>
        <translation>Cycling</translation>
    </message>
</context>
<context>
    <name>HealthConsentDialog</name>
    <message>
        <source>「健康」数据访问</source>
        <translation>Health data access</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Paceloom 想把下列数据写入本机的「健康」数据库。你的选择记在健康数据库里，之后可以在「设置」里更改。</source>
        <translation>Paceloom would like to write the following data to this computer&apos;s Health database. Your choice is kept in the health database and can be changed later in Settings.</translation>
    </message>
    <message>
        <source>允许</source>
        <translation>Allow</translation>
    </message>
    <message>
        <source>不允许</source>
        <translation>Don&apos;t allow</translation>
    </message>
</context>
<context>
    <name>HealthObjectType</name>
    <message>
        <source>体能训练</source>
        <translation>Workouts</translation>
    </message>
    <message>
        <source>体能训练路线</source>
        <translation>Workout routes</translation>
    </message>
    <message>
        <source>步行 + 跑步距离</source>
        <translation>Walking + running distance</translation>
    </message>
    <message>
        <source>骑行距离</source>
        <translation>Cycling distance</translation>
    </message>
    <message>
        <source>活动能量</source>
        <translation>Active energy</translation>
    </message>
    <message>
        <source>步数</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>心率</source>
        <translation>Heart rate</translation>
    </message>
</context>
<context>
    <name>HealthValidation</name>
    <message>
        <source>时间缺失</source>
        <translation>has no time</translation>
    </message>
    <message>
        <source>结束时间早于开始时间</source>
        <translation>ends before it starts</translation>
    </message>
    <message>
        <source>训练记录没有标识</source>
        <translation>The workout has no identifier</translation>
    </message>
    <message>
        <source>训练记录%1</source>
        <translation>The workout %1</translation>
    </message>
    <message>
        <source>训练记录的总能量或总距离不是有效的数</source>
        <translation>The workout&apos;s total energy or distance is not a valid number</translation>
    </message>
    <message>
        <source>元数据「%1」的类型不受支持</source>
        <translation>The type of the metadata &quot;%1&quot; is not supported</translation>
    </message>
    <message>
        <source>「%1」样本没有标识</source>
        <translation>A &quot;%1&quot; sample has no identifier</translation>
    </message>
    <message>
        <source>「%1」样本的单位不对</source>
        <translation>A &quot;%1&quot; sample has the wrong unit</translation>
    </message>
    <message>
        <source>「%1」样本的数值不是有效的数</source>
        <translation>A &quot;%1&quot; sample&apos;s value is not a valid number</translation>
    </message>
    <message>
        <source>「%1」样本%2</source>
        <translation>A &quot;%1&quot; sample %2</translation>
    </message>
    <message>
        <source>轨迹点缺少时间</source>
        <translation>A route point has no time</translation>
    </message>
    <message>
        <source>轨迹点的坐标不是有效的数</source>
        <translation>A route point&apos;s coordinates are not valid numbers</translation>
    </message>
</context>
<context>
    <name>HealthWriter</name>
    <message>
        <source>未知错误</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>插入轨迹点失败</source>
        <translation>could not add the route points</translation>
    </message>
    <message>
        <source>收尾路线失败</source>
        <translation>could not finish the route</translation>
    </message>
    <message>
        <source>挂到训练记录失败，改为单独保存样本：%1</source>
        <translation>Could not attach the samples to the workout, saved them on their own: %1</translation>
    </message>
    <message>
        <source>路线写入失败：%1</source>
        <translation>The route was not written: %1</translation>
    </message>
</context>
<context>
    <name>HealthWriterError</name>
    <message>
        <source>申请健康权限失败：%1</source>
        <translation>Could not ask for Health permission: %1</translation>
    </message>
    <message>
        <source>写入训练记录失败：%1</source>
        <translation>Could not write the workout: %1</translation>
    </message>
    <message>
        <source>写入距离 / 能量 / 步数 / 心率样本失败：%1</source>
        <translation>Could not write the distance / energy / steps / heart rate samples: %1</translation>
    </message>
    <message>
        <source>写入路线失败：%1</source>
        <translation>Could not write the route: %1</translation>
    </message>
    <message>
        <source>这台设备不支持 HealthKit（模拟器也可能没有健康数据源）</source>
        <translation>The health database is not available on this computer</translation>
    </message>
    <message>
        <source>健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限</source>
        <translation>Health permission denied: allow writing under Settings → Health data access</translation>
    </message>
</context>
<context>
    <name>HeartRateCard</name>
    <message>
        <source>心率模型（Karvonen 心率储备）</source>
        <translation>Heart rate model (Karvonen HR reserve)</translation>
    </message>
    <message>
        <source>HRR = 最高 − 静息；%HRR = clamp(0.35 + 0.65 × (速度/最快配速速度)^0.8, 0.30, 1.00)；再叠热身 180 s、漂移 +3%/h、末段冲刺 90 s。</source>
        <translation>HRR = max − resting; %HRR = clamp(0.35 + 0.65 × (speed/fastest-pace speed)^0.8, 0.30, 1.00); plus a 180 s warm-up, +3%/h drift and a 90 s final sprint.</translation>
    </message>
</context>
<context>
    <name>HeartRateSliders</name>
    <message>
        <source>静息心率（bpm）</source>
        <translation>Resting HR (bpm)</translation>
    </message>
    <message>
        <source>最高心率（bpm）</source>
        <translation>Max HR (bpm)</translation>
    </message>
    <message>
        <source>最快 1 公里配速</source>
        <translation>Fastest 1 km pace</translation>
    </message>
</context>
<context>
    <name>HistoryListModel</name>
    <message>
        <source>心率 %1/%2 bpm · %3 kcal · %4 步</source>
        <translation>HR %1/%2 bpm · %3 kcal · %4 steps</translation>
    </message>
    <message>
        <source>正在写入「健康」…</source>
        <translation>Writing to Health…</translation>
    </message>
</context>
<context>
    <name>HistoryView</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>历史记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>历史记录没能保存：</source>
        <translation>The history could not be saved:</translation>
    </message>
    <message>
        <source>改动先留在本次运行里，下次写入成功时一并保存。</source>
        <translation>Changes are kept for this session and saved with the next successful write.</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>删除记录不会删健康里的数据。</source>
        <translation>Deleting an entry does not delete its data from Health.</translation>
    </message>
    <message>
        <source>已写入</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>未写入</source>
        <translation>Not written</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>还没有生成记录。</source>
        <translation>Nothing generated yet.</translation>
    </message>
    <message>
        <source>已删除 1 条记录</source>
        <translation>1 entry deleted</translation>
    </message>
    <message numerus="yes">
        <source>已清空 %n 条记录</source>
        <translation>
            <numerusform>%n entry cleared</numerusform>
            <numerusform>%n entries cleared</numerusform>
        </translation>
    </message>
    <message>
        <source>，</source>
        <comment>between the parts of one spoken entry</comment>
        <translation>, </translation>
    </message>
    <message numerus="yes">
        <source>条</source>
        <comment>history entries, after their count</comment>
        <translation>
            <numerusform>entry</numerusform>
            <numerusform>entries</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>清空全部 %n 条记录？</source>
        <translation>
            <numerusform>Clear the %n entry?</numerusform>
            <numerusform>Clear all %n entries?</numerusform>
        </translation>
    </message>
    <message>
        <source>删除记录不会删健康里的数据。清空后几秒内可以撤销。</source>
        <translation>Deleting entries does not delete the data in Health. Clearing can be undone for a few seconds.</translation>
    </message>
    <message>
        <source>删除 %1</source>
        <translation>Delete %1</translation>
    </message>
</context>
<context>
    <name>HrProfile</name>
    <message>
        <source>静息 %1&#x3000;最高 %2&#x3000;最快 1km %3</source>
        <translation>Resting&#xa0;%1 · Max&#xa0;%2 · Fastest&#xa0;1&#xa0;km&#xa0;%3</translation>
    </message>
</context>
<context>
    <name>LanguageCard</name>
    <message>
        <source>跟随系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>跟随系统时按桌面的语言显示。数字、日期和单位的写法不随语言变化；条款以中文原文为准。</source>
        <translation>&quot;System&quot; follows the desktop&apos;s language. Numbers, dates and units are written the same in every language; the Chinese text of the terms is the binding one.</translation>
    </message>
</context>
<context>
    <name>LibraryCard</name>
    <message>
        <source>路线库</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>%1 条</source>
        <translation>%1 saved</translation>
    </message>
    <message>
        <source>路线库没能写入文件：</source>
        <translation>The route library could not be saved:</translation>
    </message>
    <message>
        <source>改动先留在本次运行里，下次写入成功时一并保存。</source>
        <translation>Changes are kept for this session and saved with the next successful write.</translation>
    </message>
    <message>
        <source>还没有保存的路线。粘贴坐标后点「保存路线」，生成页就能选用它。</source>
        <translation>No saved routes yet. Paste coordinates and click &quot;Save route&quot; to use the route on the Generate tab.</translation>
    </message>
    <message>
        <source>%1 点 · %2 km · %3</source>
        <translation>%1 points · %2 km · %3</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>删除 %1</source>
        <translation>Delete %1</translation>
    </message>
    <message>
        <source>更多</source>
        <translation>More</translation>
    </message>
    <message>
        <source>%1 的更多操作</source>
        <translation>More actions for %1</translation>
    </message>
    <message>
        <source>已导出到 %1</source>
        <translation>Exported to %1</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>导出 GPX…</source>
        <translation>Export GPX…</translation>
    </message>
    <message>
        <source>导出 GPX</source>
        <translation>Export GPX</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>GPX 文件 (*.gpx)</source>
        <translation>GPX files (*.gpx)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>LimitCard</name>
    <message>
        <source>本地限流</source>
        <translation>Daily limit</translation>
    </message>
    <message>
        <source>今日已生成</source>
        <translation>Generated today</translation>
    </message>
    <message>
        <source>剩余</source>
        <translation>Remaining</translation>
    </message>
    <message>
        <source>计数日期</source>
        <translation>Counting day</translation>
    </message>
    <message>
        <source>按自然日重置，记在本机设置文件；超了生成页会拦下来。</source>
        <translation>Resets at midnight and is kept in this computer&apos;s settings file; the Generate tab stops you once it is reached.</translation>
    </message>
</context>
<context>
    <name>NewRouteCard</name>
    <message>
        <source>新建路线</source>
        <translation>New route</translation>
    </message>
    <message>
        <source>导入文件…</source>
        <translation>Import file…</translation>
    </message>
    <message>
        <source>路线名字，例如「西湖环湖」</source>
        <translation>Route name, e.g. &quot;West Lake loop&quot;</translation>
    </message>
    <message>
        <source>路线名字</source>
        <translation>Route name</translation>
    </message>
    <message>
        <source>坐标，一行一个 lat,lng</source>
        <translation>Coordinates, one lat,lng per line</translation>
    </message>
    <message>
        <source>填入田径场示例</source>
        <translation>Fill in the track example</translation>
    </message>
    <message>
        <source>保存路线</source>
        <translation>Save route</translation>
    </message>
    <message>
        <source>路线库没能写入文件：</source>
        <translation>The route library could not be saved:</translation>
    </message>
    <message>
        <source>改动先留在本次运行里，下次写入成功时一并保存。</source>
        <translation>Changes are kept for this session and saved with the next successful write.</translation>
    </message>
    <message>
        <source>一行一个 `lat,lng`；同名会覆盖。</source>
        <translation>One `lat,lng` per line; a route of the same name is replaced.</translation>
    </message>
    <message>
        <source>读入 GPX / TCX / FIT 文件里的轨迹点</source>
        <translation>Reads the track points of a GPX / TCX / FIT file</translation>
    </message>
</context>
<context>
    <name>PreviewCard</name>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>重新生成</source>
        <translation>Regenerate</translation>
    </message>
    <message>
        <source>还没有预览，点「重新生成」看一条。</source>
        <translation>No preview yet; click &quot;Regenerate&quot; to see one.</translation>
    </message>
    <message>
        <source>距离</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>平均配速</source>
        <translation>Avg pace</translation>
    </message>
    <message>
        <source>平均时速</source>
        <translation>Avg speed</translation>
    </message>
    <message>
        <source>卡路里</source>
        <translation>Calories</translation>
    </message>
    <message>
        <source>平均心率</source>
        <translation>Avg HR</translation>
    </message>
    <message>
        <source>步数</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>步</source>
        <translation>steps</translation>
    </message>
    <message>
        <source>每公里分段</source>
        <translation>Splits per km</translation>
    </message>
    <message>
        <source>第 %1 km</source>
        <translation>km %1</translation>
    </message>
    <message>
        <source>还有 %1 段</source>
        <translation>%1 more</translation>
    </message>
    <message>
        <source>轨迹点</source>
        <translation>Route points</translation>
    </message>
    <message>
        <source>%1 点 · 心率 %2 个采样</source>
        <translation>%1&#xa0;points · %2&#xa0;heart&#xa0;rate&#xa0;samples</translation>
    </message>
    <message>
        <source>无（不写路线）</source>
        <translation>None (no route written)</translation>
    </message>
    <message>
        <source>心率模型</source>
        <translation>HR model</translation>
    </message>
    <message>
        <source>该配速稳态心率</source>
        <translation>Steady HR at this pace</translation>
    </message>
    <message>
        <source>心率区间</source>
        <translation>HR range</translation>
    </message>
</context>
<context>
    <name>PreviewPlots</name>
    <message>
        <source>心率曲线</source>
        <translation>Heart rate</translation>
    </message>
    <message>
        <source>每公里配速</source>
        <translation>Pace per km</translation>
    </message>
    <message>
        <source>最快 %1</source>
        <translation>Fastest %1</translation>
    </message>
    <message>
        <source>最慢 %1</source>
        <translation>Slowest %1</translation>
    </message>
    <message>
        <source>第 %1 km · %2</source>
        <translation>km %1 · %2</translation>
    </message>
    <message>
        <source>心率 %1–%2 bpm，平均 %3 bpm</source>
        <translation>Heart rate %1–%2 bpm, average %3 bpm</translation>
    </message>
    <message>
        <source>最快 %1 第 %2 km，最慢 %3 第 %4 km</source>
        <translation>Fastest %1 at km %2, slowest %3 at km %4</translation>
    </message>
</context>
<context>
    <name>RangeCard</name>
    <message>
        <source>日期范围 · 每天条数 · 时间窗</source>
        <translation>Date range · Workouts per day · Time window</translation>
    </message>
    <message>
        <source>起始日</source>
        <translation>First day</translation>
    </message>
    <message>
        <source>结束日</source>
        <translation>Last day</translation>
    </message>
    <message>
        <source>每天条数</source>
        <translation>Workouts per day</translation>
    </message>
    <message>
        <source>%1 条</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>起始小时</source>
        <translation>From hour</translation>
    </message>
    <message>
        <source>结束小时</source>
        <translation>To hour</translation>
    </message>
    <message>
        <source>合计</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>%1 条 / %2 天 · 今日余量 %3 条</source>
        <translation>Workouts: %1 · days: %2 · left today: %3</translation>
    </message>
    <message>
        <source>合计 %1</source>
        <translation>Total %1</translation>
    </message>
</context>
<context>
    <name>RecordingDialog</name>
    <message>
        <source>从记录导入</source>
        <translation>From a recording</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>运动记录 (*.fit *.tcx *.gpx)</source>
        <translation>Recorded workouts (*.fit *.tcx *.gpx)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>RecordingImport</name>
    <message>
        <source>类型</source>
        <translation>kind</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>duration</translation>
    </message>
    <message>
        <source>距离</source>
        <translation>distance</translation>
    </message>
    <message>
        <source>开始时刻</source>
        <translation>time of day</translation>
    </message>
    <message>
        <source>步频</source>
        <translation>cadence</translation>
    </message>
    <message>
        <source>路线</source>
        <translation>route</translation>
    </message>
    <message>
        <source>静息心率</source>
        <translation>resting heart rate</translation>
    </message>
    <message>
        <source>最大心率</source>
        <translation>maximum heart rate</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>从记录取了：%1。</source>
        <translation>Taken from the recording: %1.</translation>
    </message>
    <message>
        <source>文件里没有、保留原样的：%1。</source>
        <translation> Not in the file, left as set: %1.</translation>
    </message>
</context>
<context>
    <name>ReplaceQuestion</name>
    <message>
        <source>「%1」已存在</source>
        <translation>&quot;%1&quot; already exists</translation>
    </message>
    <message>
        <source>替换它会覆盖原来的内容，无法撤销。要替换吗？</source>
        <translation>Replacing it overwrites its contents and cannot be undone. Replace it?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
</context>
<context>
    <name>RootView</name>
    <message>
        <source>生成</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>批量</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>路线</source>
        <translation>Routes</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>运动数据生成</source>
        <translation>Workout generator</translation>
    </message>
    <message>
        <source>Paceloom · 写入本机「健康」</source>
        <translation>Paceloom · writes to this computer&apos;s Health</translation>
    </message>
    <message>
        <source>今日 %1/50</source>
        <translation>Today %1/50</translation>
    </message>
    <message>
        <source>页面</source>
        <translation>Pages</translation>
    </message>
</context>
<context>
    <name>RouteCard</name>
    <message>
        <source>室内跑步不带路线；其余三种活动可选田径场 / 粘贴坐标 / 路线库。</source>
        <translation>Treadmill runs have no route; the other three activities can use a track, pasted coordinates or the library.</translation>
    </message>
    <message>
        <source>路线来源</source>
        <translation>Route source</translation>
    </message>
    <message>
        <source>跑道长度（米）</source>
        <translation>Track length (m)</translation>
    </message>
    <message>
        <source>纬度</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>经度</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>方位角（度）</source>
        <translation>Bearing (°)</translation>
    </message>
    <message>
        <source>圈数</source>
        <translation>Laps</translation>
    </message>
    <message>
        <source>%1 圈 / %2 点</source>
        <translation>%1 laps / %2 points</translation>
    </message>
    <message>
        <source>轨迹种子</source>
        <translation>Route seed</translation>
    </message>
    <message>
        <source>换一条</source>
        <translation>Another one</translation>
    </message>
    <message>
        <source>同参数换种子会得到形状不同的环线（换道漂移 / 摆动 / 圈形都不一样）。</source>
        <translation>A new seed with the same settings gives a loop of a different shape (lane drift, wobble and lap shape all change).</translation>
    </message>
    <message>
        <source>粘贴坐标</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>解析坐标</source>
        <translation>Read coordinates</translation>
    </message>
    <message>
        <source>一行一个 `lat,lng`，如 `30.2687,120.1551`。</source>
        <translation>One `lat,lng` per line, e.g. `30.2687,120.1551`.</translation>
    </message>
    <message>
        <source>路线库还是空的，去「路线」页保存一条。</source>
        <translation>The library is empty; save a route on the Routes tab.</translation>
    </message>
    <message>
        <source>已保存路线</source>
        <translation>Saved route</translation>
    </message>
    <message>
        <source>未选择</source>
        <translation>None selected</translation>
    </message>
    <message>
        <source>路线长度</source>
        <translation>Route length</translation>
    </message>
    <message>
        <source>本次不写路线。</source>
        <translation>No route this time.</translation>
    </message>
    <message>
        <source>路线</source>
        <comment>the one route of the workout being made</comment>
        <translation>Route</translation>
    </message>
</context>
<context>
    <name>RouteEditor</name>
    <message>
        <source>%1，没有保存。</source>
        <translation>%1; not saved.</translation>
    </message>
    <message>
        <source>至少要有两个合法坐标（一行一个 lat,lng）。</source>
        <translation>At least two valid coordinates are needed (one lat,lng per line).</translation>
    </message>
    <message>
        <source>先给路线起个名字。</source>
        <translation>Give the route a name first.</translation>
    </message>
    <message>
        <source>保存失败，检查坐标格式。</source>
        <translation>Not saved; check the coordinate format.</translation>
    </message>
    <message>
        <source>已保存：%1（%2 点 / %3 km）</source>
        <translation>Saved: %1 (%2 points / %3 km)</translation>
    </message>
    <message>
        <source>田径场 400m</source>
        <translation>400 m track</translation>
    </message>
</context>
<context>
    <name>RouteImportError</name>
    <message>
        <source>文件打不开，没有导入。</source>
        <translation>The file could not be opened; nothing was imported.</translation>
    </message>
    <message>
        <source>文件太大（超过 %1 MB），没有导入。</source>
        <translation>The file is too large (over %1 MB); nothing was imported.</translation>
    </message>
    <message>
        <source>文件里没有两个以上带坐标的轨迹点，没有导入。</source>
        <translation>The file has fewer than two track points with coordinates; nothing was imported.</translation>
    </message>
    <message>
        <source>轨迹点太多（超过 %1 个），没有导入。</source>
        <translation>Too many track points (more than %1); nothing was imported.</translation>
    </message>
    <message>
        <source>文件在第 %1 行损坏，没有导入。</source>
        <translation>The file is damaged at line %1; nothing was imported.</translation>
    </message>
    <message>
        <source>不是 GPX / TCX / FIT 文件：第 %1 行读不成 XML，没有导入。</source>
        <translation>Not a GPX / TCX / FIT file: line %1 is not valid XML; nothing was imported.</translation>
    </message>
    <message>
        <source>不是 GPX / TCX / FIT 文件，没有导入。</source>
        <translation>Not a GPX / TCX / FIT file; nothing was imported.</translation>
    </message>
    <message>
        <source>不是普通文件（管道、设备或文件夹），没有导入。</source>
        <translation>Not a regular file (a pipe, device or folder); nothing was imported.</translation>
    </message>
    <message>
        <source>FIT 文件在第 %1 字节处损坏，没有导入。</source>
        <translation>The FIT file is damaged at byte %1; nothing was imported.</translation>
    </message>
    <message>
        <source>FIT 文件的校验和不对，文件已损坏，没有导入。</source>
        <translation>The FIT file&apos;s checksum is wrong, so the file is damaged; nothing was imported.</translation>
    </message>
    <message>
        <source>文件里没有记录时间，不能当作运动记录导入。</source>
        <translation>The file holds no times, so it cannot be taken as a recorded workout.</translation>
    </message>
</context>
<context>
    <name>RouteListModel</name>
    <message>
        <source>%1 · %2 点</source>
        <translation>%1 · %2 points</translation>
    </message>
    <message>
        <source>这条路线已不在路线库里</source>
        <translation>This route is no longer in the library</translation>
    </message>
    <message>
        <source>只能存到本机的文件夹</source>
        <translation>Only a folder on this computer can be chosen</translation>
    </message>
</context>
<context>
    <name>RouteMode</name>
    <message>
        <source>田径场</source>
        <translation>Track</translation>
    </message>
    <message>
        <source>粘贴坐标</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>路线库</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>不带路线</source>
        <translation>No route</translation>
    </message>
</context>
<context>
    <name>RouteSketch</name>
    <message>
        <source>没有可画的轨迹</source>
        <translation>No route to draw</translation>
    </message>
    <message>
        <source>路线草图，%1 点</source>
        <translation>Route sketch, %1 points</translation>
    </message>
</context>
<context>
    <name>RouteView</name>
    <message>
        <source>导入路线文件</source>
        <translation>Import a route file</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>已删除路线「%1」</source>
        <translation>Route &quot;%1&quot; deleted</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>GPX / TCX / FIT 文件 (*.gpx *.tcx *.fit)</source>
        <translation>GPX / TCX / FIT files (*.gpx *.tcx *.fit)</translation>
    </message>
</context>
<context>
    <name>RunCard</name>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>%1 成功 / %2 失败 · 共 %3 条</source>
        <translation>%1 written / %2 failed · %3 in all</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开始批量生成并写入</source>
        <translation>Start generating and writing</translation>
    </message>
    <message>
        <source>按日期范围与时间窗随机排点，逐条生成并写入健康；每天上限 %1 条。</source>
        <translation>Spreads workouts at random over the date range and time window, then generates and writes them to Health one by one; at most %1 a day.</translation>
    </message>
    <message>
        <source>历史记录没能保存：</source>
        <translation>The history could not be saved:</translation>
    </message>
    <message>
        <source>改动先留在本次运行里，下次写入成功时一并保存。</source>
        <translation>Changes are kept for this session and saved with the next successful write.</translation>
    </message>
    <message>
        <source>今日计数没能保存：</source>
        <translation>Today&apos;s count could not be saved:</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>设置没能保存：</source>
        <translation>Settings could not be saved:</translation>
    </message>
</context>
<context>
    <name>ShareMenu</name>
    <message>
        <source>%1 文件 (*.%2)</source>
        <translation>%1 files (*.%2)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>在文件夹中显示</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>复制路径</source>
        <translation>Copy path</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>另存失败：%1</source>
        <translation>Could not save the copy: %1</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>没有能打开「%1」的应用</source>
        <translation>No app can open &quot;%1&quot;</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>StoreErrorLine</name>
    <message>
        <source>%1。%2</source>
        <translation>%1. %2</translation>
    </message>
</context>
<context>
    <name>StoreFailure</name>
    <message>
        <source>系统没有提供数据目录，无法创建健康数据库</source>
        <translation>The system provides no data folder, so the health database cannot be created</translation>
    </message>
    <message>
        <source>无法打开健康数据库：%1</source>
        <translation>Cannot open the health database: %1</translation>
    </message>
    <message>
        <source>健康数据库来自更新版本的 Paceloom（版本 %1），这一版无法使用它</source>
        <translation>The health database comes from a newer Paceloom (version %1); this version cannot use it</translation>
    </message>
    <message>
        <source>健康数据库来自较旧版本的 Paceloom（版本 %1），写入一次后才能读取</source>
        <translation>The health database comes from an older Paceloom (version %1); it can be read after one write</translation>
    </message>
    <message>
        <source>「%1」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样</source>
        <translation>&quot;%1&quot; is not a Paceloom health database; it was not used and is left as it was</translation>
    </message>
    <message>
        <source>健康数据库出错：%1</source>
        <translation>Health database error: %1</translation>
    </message>
    <message>
        <source>没有写入「%1」的权限</source>
        <translation>No permission to write &quot;%1&quot;</translation>
    </message>
    <message>
        <source>还没有决定是否允许写入「%1」</source>
        <translation>Writing &quot;%1&quot; has not been allowed or refused yet</translation>
    </message>
    <message>
        <source>数据无效：%1</source>
        <translation>Invalid data: %1</translation>
    </message>
    <message>
        <source>这条数据已经保存过了</source>
        <translation>This data has already been saved</translation>
    </message>
    <message>
        <source>这条训练记录不在健康数据库里</source>
        <translation>This workout is not in the health database</translation>
    </message>
    <message>
        <source>路线里没有轨迹点</source>
        <translation>The route has no points</translation>
    </message>
    <message>
        <source>这条路线已经收尾，不能再改动</source>
        <translation>This route is finished and can no longer be changed</translation>
    </message>
</context>
<context>
    <name>TemplateCard</name>
    <message>
        <source>单条模板</source>
        <translation>Workout template</translation>
    </message>
    <message>
        <source>时长（分钟）</source>
        <translation>Duration (min)</translation>
    </message>
    <message>
        <source>距离（km）</source>
        <translation>Distance (km)</translation>
    </message>
    <message>
        <source>体重（kg）</source>
        <translation>Weight (kg)</translation>
    </message>
</context>
<context>
    <name>TermsCard</name>
    <message>
        <source>使用须知与免责声明</source>
        <translation>Terms of use and disclaimer</translation>
    </message>
    <message>
        <source>生成的是算法数据，不是真实运动；成绩申报、赛事、考核、保险、医疗等场景一律禁止使用。</source>
        <translation>What it generates is computed data, not real exercise; never use it for results you report, races, assessments, insurance or medical purposes.</translation>
    </message>
    <message>
        <source>查看完整须知</source>
        <translation>Read the full terms</translation>
    </message>
</context>
<context>
    <name>TermsSheet</name>
    <message>
        <source>使用须知与免责声明</source>
        <translation>Terms of use and disclaimer</translation>
    </message>
</context>
<context>
    <name>TermsView</name>
    <message>
        <source>一、这个软件到底做什么（请先读这一节）</source>
        <translation>1. What this software actually does (please read this section first)</translation>
    </message>
    <message>
        <source>本软件生成运动数据：按你输入的日期、时长、距离、配速、心率与路线，计算出一份完整的训练记录，并写入本机的「健康」数据库，或导出为 FIT / TCX / GPX 文件。</source>
        <translation>This software generates workout data: from the date, duration, distance, pace, heart rate and route you enter it computes a complete workout record and writes it into this computer&apos;s Health database, or exports it as FIT / TCX / GPX files.</translation>
    </message>
    <message>
        <source>这些数据是算法算出来的，不是你跑出来的。它们不对应任何真实的运动过程、真实的心率变化与真实的地理位置。</source>
        <translation>This data is computed by an algorithm, not produced by your running. It does not correspond to any real exercise, real heart rate changes or real locations.</translation>
    </message>
    <message>
        <source>本软件的设计目的，是个人训练记录的补全与技术研究：例如设备没电、跑步机不记录、换手机丢数据时，把当天的训练量补进自己的记录里，让月度统计连续。</source>
        <translation>The software is meant for completing your personal training records and for technical research: for example, when a device ran out of battery, a treadmill recorded nothing or data was lost with a new phone, to add that day&apos;s training to your own records so your monthly figures stay continuous.</translation>
    </message>
    <message>
        <source>本软件不是测量工具、不是医疗设备、不是运动能力的证明工具。</source>
        <translation>This software is not a measuring instrument, not a medical device and not a means of proving athletic ability.</translation>
    </message>
    <message>
        <source>二、明确禁止的用途</source>
        <translation>2. Expressly prohibited uses</translation>
    </message>
    <message>
        <source>下列用途一律禁止。因下列用途产生的一切后果，由使用者自行承担，作者不承担任何责任：</source>
        <translation>The following uses are all prohibited. The user alone bears every consequence of such use; the author accepts no liability:</translation>
    </message>
    <message>
        <source>学校体育测试、体质健康测试、军训考核、毕业体测等任何以真实性为前提的成绩申报。</source>
        <translation>Reporting results wherever authenticity is required, such as school PE tests, fitness and health tests, military training assessments or graduation fitness tests.</translation>
    </message>
    <message>
        <source>各类线上或线下赛事、挑战赛、企业团建、单位考核与绩效评比。</source>
        <translation>Online or offline races and challenges, company team events, workplace assessments and performance reviews.</translation>
    </message>
    <message>
        <source>保险理赔、健康告知、体检报告、就医诊断、康复评估等与医疗或保险有关的场景。</source>
        <translation>Anything related to medicine or insurance, such as insurance claims, health declarations, medical check-up reports, diagnoses or rehabilitation assessments.</translation>
    </message>
    <message>
        <source>社交平台或运动平台的排行、勋章、等级、连续打卡等需要真实性的展示。</source>
        <translation>Leaderboards, badges, levels, streaks and other displays on social or fitness platforms that rely on authenticity.</translation>
    </message>
    <message>
        <source>伪造他人的运动记录，或冒充他人身份提交数据。</source>
        <translation>Faking someone else&apos;s workout records, or submitting data in someone else&apos;s name.</translation>
    </message>
    <message>
        <source>任何需要证明「我确实完成了这项运动」的场合。</source>
        <translation>Any situation that requires proof that &quot;I really did this workout&quot;.</translation>
    </message>
    <message>
        <source>用于上述场合可能构成违规、违纪，甚至构成欺诈；由此产生的纪律处分、民事赔偿或刑事责任，与本项目无关。</source>
        <translation>Using it in these situations may break rules or regulations and may even amount to fraud; any disciplinary action, civil damages or criminal liability that follows has nothing to do with this project.</translation>
    </message>
    <message>
        <source>四、健康数据的特别提示（这一节请务必读完）</source>
        <translation>4. Special notes on health data (be sure to read this section to the end)</translation>
    </message>
    <message>
        <source>写入「健康」的数据会被系统与其他应用读取，包括可能被用于运动建议、心率区间统计与健康趋势分析。</source>
        <translation>Data written to Health is read by the system and by other apps, and may be used for exercise advice, heart rate zone statistics and health trend analysis.</translation>
    </message>
    <message>
        <source>伪造的心率数据与训练数据可能干扰医疗判断。若你就医、体检或使用健康类应用，请先确认这些数据是否已被同步；必要时在「健康」中删除对应记录，并主动告知医生这些数据不是真实测量结果。</source>
        <translation>Fabricated heart rate and training data may mislead medical judgement. If you see a doctor, have a check-up or use health apps, first check whether this data has been synced; if needed, delete the records in Health and tell your doctor that this data is not a real measurement.</translation>
    </message>
    <message>
        <source>写入的路线与位置是算法生成的坐标，不代表你曾经到过该地点。若你的设备开启了位置记录或家庭共享，相关数据可能与真实位置不一致，由此产生的误会由你自行处理。</source>
        <translation>The routes and locations written are coordinates generated by an algorithm and do not mean you have ever been there. If your device records locations or uses family sharing, this data may not match your real whereabouts; you alone deal with any misunderstanding that results.</translation>
    </message>
    <message>
        <source>本项目不对写入数据的医学意义、安全性或适用性作任何承诺。</source>
        <translation>This project makes no promise about the medical meaning, safety or suitability of the data written.</translation>
    </message>
    <message>
        <source>使用须知与免责声明</source>
        <translation>Terms of use and disclaimer</translation>
    </message>
    <message>
        <source>不同意其中任何一条，请不要安装或使用。</source>
        <translation>If you do not agree with any one of these terms, do not install or use the software.</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>以下英文译文只为方便阅读；条款以中文原文为准。</source>
        <translation>The English below is a translation for convenience only; the Chinese text is the binding one.</translation>
    </message>
    <message>
        <source>我已阅读并同意</source>
        <translation>I have read and agree</translation>
    </message>
    <message>
        <source>不同意，退出</source>
        <translation>I don&apos;t agree, quit</translation>
    </message>
</context>
<context>
    <name>TimingCard</name>
    <message>
        <source>时间 · 时长 · 距离</source>
        <translation>Time · Duration · Distance</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>时长（分钟）</source>
        <translation>Duration (min)</translation>
    </message>
    <message>
        <source>距离（%1）</source>
        <translation>Distance (%1)</translation>
    </message>
    <message>
        <source>平均配速</source>
        <translation>Avg pace</translation>
    </message>
    <message>
        <source>平均时速</source>
        <translation>Avg speed</translation>
    </message>
    <message>
        <source>配速由「时长 ÷ 距离」推得，不需要手填。</source>
        <translation>Pace follows from duration ÷ distance; there is nothing to enter.</translation>
    </message>
</context>
<context>
    <name>UiTexts</name>
    <message>
        <source>内部错误：界面没有接上历史记录或健康数据库，未写入任何数据。</source>
        <translation>Internal error: the screen is not connected to the history or the health database; nothing was written.</translation>
    </message>
</context>
<context>
    <name>UndoBar</name>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>已撤销</source>
        <translation>Undone</translation>
    </message>
</context>
<context>
    <name>Units</name>
    <message>
        <source>公里</source>
        <translation>Kilometres</translation>
    </message>
    <message>
        <source>英里</source>
        <translation>Miles</translation>
    </message>
</context>
<context>
    <name>UnitsCard</name>
    <message>
        <source>单位</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>只影响界面显示；写进健康的量统一是米 / 千卡 / 次。</source>
        <translation>Changes only what the screens show; Health always gets metres / kcal / counts.</translation>
    </message>
</context>
<context>
    <name>WeightsCard</name>
    <message>
        <source>活动类型权重</source>
        <translation>Activity mix</translation>
    </message>
    <message>
        <source>权重会归一化；全 0 时按等权处理。</source>
        <translation>Weights are normalised; all zero counts as equal weights.</translation>
    </message>
</context>
<context>
    <name>WorkoutRecorder</name>
    <message>
        <source>今日已生成 %1 条，本地上限 %2 条/天（按自然日重置）。</source>
        <translation>%1 workouts generated today; the local limit is %2 a day (resets at midnight).</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>已写入健康：训练 1 条 · 样本 %1 条（心率 %2）</source>
        <translation>Written to Health: 1 workout · %1 samples (%2 heart rate)</translation>
    </message>
    <message>
        <source> · 路线 %1 点</source>
        <translation> · route %1 points</translation>
    </message>
    <message>
        <source>注意：%1</source>
        <translation>Note: %1</translation>
    </message>
    <message>
        <source>无法记录今日生成次数：%1</source>
        <translation>Could not record today&apos;s count: %1</translation>
    </message>
    <message>
        <source>无法保存历史记录：%1</source>
        <translation>Could not save the history: %1</translation>
    </message>
    <message>
        <source>写入中断，未写入「健康」</source>
        <translation>Write interrupted; nothing written to Health</translation>
    </message>
    <message>
        <source>已写入「健康」，程序随后中断</source>
        <translation>Written to Health; the app was interrupted afterwards</translation>
    </message>
</context>
<context>
    <name>WriteCard</name>
    <message>
        <source>写入内容</source>
        <translation>What to write</translation>
    </message>
    <message>
        <source>写入心率序列</source>
        <translation>Write heart rate</translation>
    </message>
    <message>
        <source>每 10 秒一个采样点</source>
        <translation>One sample every 10 seconds</translation>
    </message>
    <message>
        <source>写入步数</source>
        <translation>Write steps</translation>
    </message>
    <message>
        <source>跑步与行走；骑行不写</source>
        <translation>Runs and walks; not for rides</translation>
    </message>
    <message>
        <source>写入轨迹</source>
        <translation>Write route</translation>
    </message>
    <message>
        <source>有坐标时写入运动路线</source>
        <translation>Writes the workout route when there are coordinates</translation>
    </message>
</context>
</TS>
