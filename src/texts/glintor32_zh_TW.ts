<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
  <context>
    <name>Capture</name>
    <message>
      <source>There is currently no active window.</source>
      <translation>目前沒有作用中的視窗。</translation>
    </message>
    <message>
      <source>Windows cannot be picked in a Wayland session: the desktop does not tell programs where other windows are. Grab Rectangular Area can take the same pixels.</source>
      <translation>在 Wayland 工作階段中無法選取視窗：桌面不會告訴程式其他視窗在哪裡。「擷取矩形區域」可以取得相同的像素。</translation>
    </message>
    <message>
      <source>The active window cannot be captured in a Wayland session: the desktop does not tell programs which window is active or where it is. Grab Rectangular Area can take the same pixels.</source>
      <translation>在 Wayland 工作階段中無法擷取作用中的視窗：桌面不會告訴程式哪個視窗在作用中，也不會告訴它視窗在哪裡。「擷取矩形區域」可以取得相同的像素。</translation>
    </message>
    <message>
      <source>The cursor cannot be included in captures in a Wayland session: the desktop does not show programs the pointer. Insert Cursor in Image can add a cursor from a file.</source>
      <translation>在 Wayland 工作階段中無法在擷取的影像中包含游標：桌面不會讓程式看見滑鼠指標。「在影像中插入游標」可以從檔案加入游標。</translation>
    </message>
    <message>
      <source>An area cannot be recorded in a Wayland session: the desktop hands programs only still pictures of the screen. Grab Rectangular Area can take one picture of it.</source>
      <translation>在 Wayland 工作階段中無法錄製區域：桌面只提供程式螢幕的靜態畫面。「擷取矩形區域」可以取得其中一張畫面。</translation>
    </message>
  </context>
  <context>
    <name>Clipboard</name>
    <message>
      <source>Clipboard does not contain recognizable graphic data.</source>
      <translation>剪貼簿中沒有可辨識的圖形資料。</translation>
    </message>
  </context>
  <context>
    <name>CoreMessages</name>
    <message>
      <source>File not found!</source>
      <translation>找不到檔案！</translation>
    </message>
    <message>
      <source>Invalid cursor format.</source>
      <translation>無效的游標格式。</translation>
    </message>
    <message>
      <source>Image must be 32x32 pixels and at most 16 colors in order to save as a standard icon.</source>
      <translation>影像必須是 32x32 像素且最多 16 色，才能儲存為標準圖示。</translation>
    </message>
    <message>
      <source>The image is too large</source>
      <translation>影像太大</translation>
    </message>
    <message>
      <source>Unsupported pixel format</source>
      <translation>不支援的像素格式</translation>
    </message>
    <message>
      <source>Not a PNG image</source>
      <translation>不是 PNG 影像</translation>
    </message>
    <message>
      <source>Invalid PNG image</source>
      <translation>無效的 PNG 影像</translation>
    </message>
    <message>
      <source>The PNG data is truncated</source>
      <translation>PNG 資料不完整</translation>
    </message>
    <message>
      <source>The icon data is truncated</source>
      <translation>圖示資料不完整</translation>
    </message>
    <message>
      <source>Not an icon file</source>
      <translation>不是圖示檔</translation>
    </message>
    <message>
      <source>The icon file holds no image</source>
      <translation>圖示檔中沒有影像</translation>
    </message>
    <message>
      <source>The icon directory is truncated</source>
      <translation>圖示目錄不完整</translation>
    </message>
    <message>
      <source>The bitmap header is truncated</source>
      <translation>點陣圖標頭不完整</translation>
    </message>
    <message>
      <source>Unsupported bitmap header size</source>
      <translation>不支援的點陣圖標頭大小</translation>
    </message>
    <message>
      <source>Bitmaps holding JPEG data are not supported</source>
      <translation>不支援內含 JPEG 資料的點陣圖</translation>
    </message>
    <message>
      <source>Bitmaps holding PNG data are not supported</source>
      <translation>不支援內含 PNG 資料的點陣圖</translation>
    </message>
    <message>
      <source>Unsupported number of bits per pixel</source>
      <translation>不支援的每像素位元數</translation>
    </message>
    <message>
      <source>Invalid bitmap: the compression does not suit the bits per pixel</source>
      <translation>無效的點陣圖：壓縮方式與每像素位元數不符</translation>
    </message>
    <message>
      <source>Unsupported bitmap compression</source>
      <translation>不支援的點陣圖壓縮方式</translation>
    </message>
    <message>
      <source>Invalid bitmap color masks</source>
      <translation>無效的點陣圖色彩遮罩</translation>
    </message>
    <message>
      <source>The bitmap data is truncated</source>
      <translation>點陣圖資料不完整</translation>
    </message>
    <message>
      <source>Invalid bitmap width</source>
      <translation>無效的點陣圖寬度</translation>
    </message>
    <message>
      <source>Invalid bitmap height</source>
      <translation>無效的點陣圖高度</translation>
    </message>
    <message>
      <source>Invalid bitmap: the number of color planes must be 1</source>
      <translation>無效的點陣圖：色彩平面數必須為 1</translation>
    </message>
    <message>
      <source>Invalid bitmap: compressed bitmaps cannot be stored top-down</source>
      <translation>無效的點陣圖：壓縮的點陣圖不能由上而下存放</translation>
    </message>
    <message>
      <source>The bitmap has no color table</source>
      <translation>點陣圖沒有色彩表</translation>
    </message>
    <message>
      <source>Not a bitmap file</source>
      <translation>不是點陣圖檔</translation>
    </message>
    <message>
      <source>An empty image cannot be saved</source>
      <translation>無法儲存空的影像</translation>
    </message>
    <message>
      <source>The image is too large for a bitmap file</source>
      <translation>影像太大，無法存成點陣圖檔</translation>
    </message>
    <message>
      <source>Invalid JPEG image</source>
      <translation>無效的 JPEG 影像</translation>
    </message>
    <message>
      <source>Cannot write the JPEG image</source>
      <translation>無法寫入 JPEG 影像</translation>
    </message>
    <message>
      <source>There is no image to save</source>
      <translation>沒有可儲存的影像</translation>
    </message>
    <message>
      <source>The pixels do not fit the picture</source>
      <translation>像素與圖片大小不符</translation>
    </message>
    <message>
      <source>The screen could not be read</source>
      <translation>無法讀取螢幕畫面</translation>
    </message>
    <message>
      <source>This Wayland session offers no screenshot service: the desktop portal (xdg-desktop-portal, with a backend that takes screenshots) is not running</source>
      <translation>此 Wayland 工作階段沒有提供螢幕擷取服務：桌面入口（xdg-desktop-portal 及可擷取螢幕的後端）沒有執行</translation>
    </message>
    <message>
      <source>The desktop refused the screenshot, or it was cancelled</source>
      <translation>桌面拒絕了螢幕擷取，或擷取已被取消</translation>
    </message>
    <message>
      <source>The desktop could not take the screenshot</source>
      <translation>桌面無法擷取螢幕畫面</translation>
    </message>
    <message>
      <source>The desktop did not answer the screenshot request in time</source>
      <translation>桌面未及時回應螢幕擷取的要求</translation>
    </message>
    <message>
      <source>The desktop's screenshot could not be read</source>
      <translation>無法讀取桌面提供的螢幕畫面</translation>
    </message>
    <message>
      <source>Not a GIF image</source>
      <translation>不是 GIF 影像</translation>
    </message>
    <message>
      <source>The GIF data is truncated</source>
      <translation>GIF 資料不完整</translation>
    </message>
    <message>
      <source>The GIF file holds a frame without pixels</source>
      <translation>GIF 檔案含有沒有像素的畫格</translation>
    </message>
    <message>
      <source>The GIF file holds no image</source>
      <translation>GIF 檔案中沒有影像</translation>
    </message>
    <message>
      <source>Not enough memory</source>
      <translation>記憶體不足</translation>
    </message>
    <message>
      <source>The area is too large to record</source>
      <translation>區域太大，無法錄製</translation>
    </message>
    <message>
      <source>A frame does not have the size of the area recorded</source>
      <translation>畫格的大小與錄製的區域不符</translation>
    </message>
    <message>
      <source>The recording is over</source>
      <translation>錄影已經結束</translation>
    </message>
  </context>
  <context>
    <name>CursorInsertion</name>
    <message>
      <source>Another program is holding the mouse pointer, so the cursor cannot be placed. Close any open menu and try again.</source>
      <translation>另一個程式正佔用滑鼠指標，因此無法放置游標。請關閉任何開啟的選單後再試一次。</translation>
    </message>
    <message>
      <source>Cursors (*.cur *.ani)</source>
      <translation>游標 (*.cur *.ani)</translation>
    </message>
  </context>
  <context>
    <name>Help</name>
    <message>
      <source>Error launching help</source>
      <translation>無法啟動說明檔</translation>
    </message>
  </context>
  <context>
    <name>HotKeyEdit</name>
    <message>
      <source>None</source>
      <translation>無</translation>
    </message>
  </context>
  <context>
    <name>OpenImage</name>
    <message>
      <source>Could not open image.</source>
      <translation>無法開啟影像。</translation>
    </message>
    <message>
      <source>All Formats (*.bmp,*.gif,*.jpg,*.jpeg,*.ico)</source>
      <translation>所有格式 (*.bmp,*.gif,*.jpg,*.jpeg,*.ico)</translation>
    </message>
    <message>
      <source>Bitmap (*.bmp)</source>
      <translation>點陣圖 (*.bmp)</translation>
    </message>
    <message>
      <source>GIF (*.gif)</source>
      <translation>GIF (*.gif)</translation>
    </message>
    <message>
      <source>JPEG (*.jpg)</source>
      <translation>JPEG (*.jpg)</translation>
    </message>
    <message>
      <source>Icon (*.ico)</source>
      <translation>圖示 (*.ico)</translation>
    </message>
  </context>
  <context>
    <name>Printing</name>
    <message>
      <source>There is no default printer currently selected</source>
      <translation>目前沒有選取預設的印表機</translation>
    </message>
    <message>
      <source>Printer selected is not valid</source>
      <translation>選取的印表機無效</translation>
    </message>
    <message>
      <source>Cannot print to &quot;%1&quot;: %2</source>
      <translation>無法列印到「%1」：%2</translation>
    </message>
    <message>
      <source>The printer could not start the print job</source>
      <translation>印表機無法開始列印工作</translation>
    </message>
    <message>
      <source>The printer could not finish the print job</source>
      <translation>印表機無法完成列印工作</translation>
    </message>
    <message>
      <source>The image is empty; there is nothing to print</source>
      <translation>影像是空的，沒有可列印的內容</translation>
    </message>
    <message>
      <source>The page is too small for the one-inch margins</source>
      <translation>頁面太小，容不下一英吋的邊界</translation>
    </message>
  </context>
  <context>
    <name>Program</name>
    <message>
      <source>Glintor32</source>
      <translation>Glintor32</translation>
    </message>
    <message>
      <source>.</source>
      <extracomment>The full stop added after an error message.</extracomment>
      <translation>。</translation>
    </message>
  </context>
  <context>
    <name>SaveImage</name>
    <message>
      <source>Icon (*.ico)</source>
      <translation>圖示 (*.ico)</translation>
    </message>
    <message>
      <source>Windows Bitmap (*.bmp)</source>
      <translation>Windows 點陣圖 (*.bmp)</translation>
    </message>
    <message>
      <source>JPEG (*.jpg,*.jpeg)</source>
      <translation>JPEG (*.jpg,*.jpeg)</translation>
    </message>
    <message>
      <source>%1 - Width: %2, Height: %3, </source>
      <translation>%1 - 寬：%2，高：%3，</translation>
    </message>
    <message>
      <source>GIF (*.gif)</source>
      <translation>GIF (*.gif)</translation>
    </message>
    <message>
      <source>Error saving</source>
      <translation>儲存時發生錯誤</translation>
    </message>
  </context>
  <context>
    <name>Settings</name>
    <message>
      <source>Failed to set data for '%1'</source>
      <translation>無法設定「%1」的資料</translation>
    </message>
    <message>
      <source>'%1' is not a valid integer value</source>
      <translation>「%1」不是有效的整數值</translation>
    </message>
  </context>
  <context>
    <name>TAboutfrm</name>
    <message>
      <source>About</source>
      <translation>關於</translation>
    </message>
    <message>
      <source>version 1.0</source>
      <translation>版本 1.0</translation>
    </message>
    <message>
      <source>Beta</source>
      <translation>測試版</translation>
    </message>
    <message>
      <source>Author Info:</source>
      <translation>作者資訊：</translation>
    </message>
    <message>
      <source>(localisation credit)</source>
      <translation>繁體中文化：Glintor32 翻譯小組</translation>
    </message>
    <message>
      <source>Many thanks to the authors of the online help and documentation, who turned a handful of menus into a tool anyone can learn.</source>
      <translation>感謝線上說明與文件的作者們，讓這些選單成為人人都能輕鬆上手的工具。</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>確定</translation>
    </message>
    <message>
      <source>Error launching default browser</source>
      <translation>無法啟動預設的瀏覽器</translation>
    </message>
  </context>
  <context>
    <name>TAnimationfrm</name>
    <message>
      <source>Create GIF Animation</source>
      <translation>製作 GIF 動畫</translation>
    </message>
    <message>
      <source>Note that GIF images are limited to a maximum of 256 colors.  If you try to view or save an animation that contains an image which does not follow this rule, it will fail.</source>
      <translation>請注意，GIF 影像最多只能有 256 種色彩。如果要檢視或儲存的動畫中有影像不符合此規則，將會失敗。</translation>
    </message>
    <message>
      <source>Images to Assemble</source>
      <translation>要組合的影像</translation>
    </message>
    <message>
      <source>Images (in animation frame order)</source>
      <translation>影像（依動畫畫格順序）</translation>
    </message>
    <message>
      <source>Remove</source>
      <translation>移除</translation>
    </message>
    <message>
      <source>Properties of currently selected frame:</source>
      <translation>目前所選畫格的屬性：</translation>
    </message>
    <message>
      <source>Display Options</source>
      <translation>顯示選項</translation>
    </message>
    <message>
      <source>Interlaced</source>
      <translation>交錯式</translation>
    </message>
    <message>
      <source>Transparent</source>
      <translation>透明</translation>
    </message>
    <message>
      <source>Color...</source>
      <translation>色彩...</translation>
    </message>
    <message>
      <source>Comment...</source>
      <translation>註解...</translation>
    </message>
    <message>
      <source>Left:</source>
      <translation>左：</translation>
    </message>
    <message>
      <source>Top:</source>
      <translation>上：</translation>
    </message>
    <message>
      <source>Width:</source>
      <translation>寬：</translation>
    </message>
    <message>
      <source>Height:</source>
      <translation>高：</translation>
    </message>
    <message>
      <source>Frame Animation</source>
      <translation>畫格動畫</translation>
    </message>
    <message>
      <source>Delay before drawing next image</source>
      <translation>繪製下一張影像前的延遲</translation>
    </message>
    <message>
      <source>(milli seconds)</source>
      <translation>（毫秒）</translation>
    </message>
    <message>
      <source>Disposal method</source>
      <translation>處置方式</translation>
    </message>
    <message>
      <source>None</source>
      <translation>無</translation>
    </message>
    <message>
      <source>Do Nothing</source>
      <translation>不處理</translation>
    </message>
    <message>
      <source>Replace Background</source>
      <translation>還原為背景</translation>
    </message>
    <message>
      <source>Restore Frame</source>
      <translation>還原畫格</translation>
    </message>
    <message>
      <source>before drawing the next image</source>
      <translation>在繪製下一張影像之前</translation>
    </message>
    <message>
      <source>Apply properties to ALL</source>
      <translation>將屬性套用到全部</translation>
    </message>
    <message>
      <source>Animation Properties</source>
      <translation>動畫屬性</translation>
    </message>
    <message>
      <source>Speed:</source>
      <translation>速度：</translation>
    </message>
    <message>
      <source>Loop Animation</source>
      <translation>循環播放動畫</translation>
    </message>
    <message>
      <source>View Animation</source>
      <translation>檢視動畫</translation>
    </message>
    <message>
      <source>Save...</source>
      <translation>儲存...</translation>
    </message>
    <message>
      <source>Close</source>
      <translation>關閉</translation>
    </message>
    <message>
      <source>GIF File (*.gif)</source>
      <translation>GIF 檔案 (*.gif)</translation>
    </message>
    <message>
      <source>Could not create the GIF animation.  Make sure the images are valid, i.e. there are no more than 256 colors per image.</source>
      <translation>無法建立 GIF 動畫。請確定影像都有效，亦即每張影像不超過 256 種色彩。</translation>
    </message>
    <message>
      <source>%1 images are open; an animated GIF holds at most %2 frames, so only the first %2 are listed.</source>
      <translation>目前開啟了 %1 張影像；GIF 動畫最多只能有 %2 個畫格，因此只列出前 %2 張。</translation>
    </message>
    <message>
      <source>Error</source>
      <translation>錯誤</translation>
    </message>
    <message>
      <source>You must have at least two images to create an animated GIF.</source>
      <translation>至少要有兩張影像才能製作 GIF 動畫。</translation>
    </message>
    <message>
      <source>Edit GIF Comment</source>
      <translation>編輯 GIF 註解</translation>
    </message>
    <message>
      <source>Enter GIF comment for current image:</source>
      <translation>輸入目前影像的 GIF 註解：</translation>
    </message>
    <message>
      <source>Optimize frames (store only what changes)</source>
      <translation>最佳化畫格（只儲存變動的部分）</translation>
    </message>
  </context>
  <context>
    <name>TAnimfrm</name>
    <message>
      <source>Animation Preview</source>
      <translation>動畫預覽</translation>
    </message>
    <message>
      <source>[%1 Frames] [%2 Speed]</source>
      <translation>[%1 個畫格] [速度 %2]</translation>
    </message>
    <message>
      <source>The recording is too long to be played here. It can be saved all the same.</source>
      <translation>錄影太長，無法在此播放，但仍可儲存。</translation>
    </message>
    <message>
      <source>Save...</source>
      <translation>儲存...</translation>
    </message>
    <message>
      <source>Save Recording</source>
      <translation>儲存錄影</translation>
    </message>
    <message>
      <source>GIF File (*.gif)</source>
      <translation>GIF 檔案 (*.gif)</translation>
    </message>
    <message>
      <source>Confirmation</source>
      <translation>確認</translation>
    </message>
    <message>
      <source>The recording has not been saved. Discard it?</source>
      <translation>錄影尚未儲存。要捨棄嗎？</translation>
    </message>
  </context>
  <context>
    <name>TConfigfrm</name>
    <message>
      <source>Program Configuration</source>
      <translation>程式設定</translation>
    </message>
    <message>
      <source>General Configuration</source>
      <translation>一般設定</translation>
    </message>
    <message>
      <source>Hide program during captures.</source>
      <translation>擷取時隱藏程式。</translation>
    </message>
    <message>
      <source>Confirm closing of images.</source>
      <translation>關閉影像前先確認。</translation>
    </message>
    <message>
      <source>Show coordinates on capture.</source>
      <translation>擷取時顯示座標。</translation>
    </message>
    <message>
      <source>Delay to refresh screen:</source>
      <translation>畫面更新延遲：</translation>
    </message>
    <message>
      <source>(milli seconds)</source>
      <translation>（毫秒）</translation>
    </message>
    <message>
      <source>Primary screen</source>
      <translation>主要螢幕</translation>
    </message>
    <message>
      <source>Screen under the mouse pointer</source>
      <translation>滑鼠指標所在的螢幕</translation>
    </message>
    <message>
      <source>All screens</source>
      <translation>所有螢幕</translation>
    </message>
    <message>
      <source>Capture:</source>
      <translation>擷取範圍：</translation>
    </message>
    <message>
      <source>General</source>
      <translation>一般</translation>
    </message>
    <message>
      <source>Hot Key Configuration</source>
      <translation>快速鍵設定</translation>
    </message>
    <message>
      <source>(SHIFT for None)</source>
      <translation>（按 SHIFT 設為「無」）</translation>
    </message>
    <message>
      <source>Press a key sequence to associate with this method.|</source>
      <translation>請按下要指定給此功能的按鍵組合。|</translation>
    </message>
    <message>
      <source>Grab &amp;Screen:</source>
      <translation>擷取整個螢幕(&amp;S)：</translation>
    </message>
    <message>
      <source>Grab &amp;Rectangle:</source>
      <translation>擷取矩形區域(&amp;R)：</translation>
    </message>
    <message>
      <source>Grab &amp;Window:</source>
      <translation>擷取視窗(&amp;W)：</translation>
    </message>
    <message>
      <source>Active Window:</source>
      <translation>作用中視窗：</translation>
    </message>
    <message>
      <source>Ac&amp;tive Client:</source>
      <translation>作用中視窗工作區(&amp;T)：</translation>
    </message>
    <message>
      <source>&amp;Custom Region:</source>
      <translation>自訂區域(&amp;C)：</translation>
    </message>
    <message>
      <source>Client Area:</source>
      <translation>視窗工作區：</translation>
    </message>
    <message>
      <source>Hot Keys</source>
      <translation>快速鍵</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>確定</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>取消</translation>
    </message>
    <message>
      <source>Defaults</source>
      <translation>預設值</translation>
    </message>
    <message>
      <source>Each hot key must be unique from one another</source>
      <translation>每個快速鍵都必須互不相同</translation>
    </message>
    <message>
      <source>Confirmation</source>
      <translation>確認</translation>
    </message>
    <message>
      <source>Your currents settings will be lost if you continue.  Are you sure you would like to reset to default program configuration values?</source>
      <translation>繼續的話，您目前的設定將會遺失。確定要將程式設定還原為預設值嗎？</translation>
    </message>
  </context>
  <context>
    <name>TCustfrm</name>
    <message>
      <source>Define Custom Region</source>
      <translation>定義自訂區域</translation>
    </message>
    <message>
      <source>Defined Pixel Region</source>
      <translation>指定的像素區域</translation>
    </message>
    <message>
      <source>Height:</source>
      <translation>高：</translation>
    </message>
    <message>
      <source>Width:</source>
      <translation>寬：</translation>
    </message>
    <message>
      <source>Area Type</source>
      <translation>區域類型</translation>
    </message>
    <message>
      <source>Icon (32x32)</source>
      <translation>圖示 (32x32)</translation>
    </message>
    <message>
      <source>Other</source>
      <translation>其他</translation>
    </message>
    <message>
      <source>Square Area</source>
      <translation>正方形區域</translation>
    </message>
    <message>
      <source>&amp;Capture Area</source>
      <translation>擷取區域(&amp;C)</translation>
    </message>
    <message>
      <source>&amp;Cancel</source>
      <translation>取消(&amp;C)</translation>
    </message>
  </context>
  <context>
    <name>TImagefrm</name>
    <message>
      <source>Untitled</source>
      <translation>未命名</translation>
    </message>
    <message>
      <source>%1 - Width: %2, Height: %3, Colors: %4</source>
      <translation>%1 - 寬：%2，高：%3，色彩數：%4</translation>
    </message>
    <message>
      <source>Confirmation</source>
      <translation>確認</translation>
    </message>
    <message>
      <source>Are you sure you want to close without saving?</source>
      <translation>確定不儲存就關閉嗎？</translation>
    </message>
    <message>
      <source>Interlaced - </source>
      <translation>交錯 - </translation>
    </message>
    <message>
      <source> Transparent - </source>
      <translation> 透明 - </translation>
    </message>
  </context>
  <context>
    <name>TImgFormat</name>
    <message>
      <source>Image Format Options</source>
      <translation>影像格式選項</translation>
    </message>
    <message>
      <source>GIF Options</source>
      <translation>GIF 選項</translation>
    </message>
    <message>
      <source>Interlaced</source>
      <translation>交錯式</translation>
    </message>
    <message>
      <source>Transparent</source>
      <translation>透明</translation>
    </message>
    <message>
      <source>Color...</source>
      <translation>色彩...</translation>
    </message>
    <message>
      <source>(Choose a color to be transparent)</source>
      <translation>（請選擇要透明的色彩）</translation>
    </message>
    <message>
      <source>Compression Quality:</source>
      <translation>壓縮品質：</translation>
    </message>
    <message>
      <source>Colors</source>
      <translation>色彩</translation>
    </message>
    <message>
      <source>Color mode</source>
      <translation>彩色模式</translation>
    </message>
    <message>
      <source>Grayscale mode</source>
      <translation>灰階模式</translation>
    </message>
    <message>
      <source>Use Progressive Encoding</source>
      <translation>使用漸進式編碼</translation>
    </message>
    <message>
      <source>Color Format</source>
      <translation>色彩格式</translation>
    </message>
    <message>
      <source>Monochrome</source>
      <translation>單色</translation>
    </message>
    <message>
      <source>16 colors (4-bit)</source>
      <translation>16 色（4 位元）</translation>
    </message>
    <message>
      <source>256 colors (8-bit)</source>
      <translation>256 色（8 位元）</translation>
    </message>
    <message>
      <source>16 million colors (16-bit)</source>
      <translation>1600 萬色（16 位元）</translation>
    </message>
    <message>
      <source>Save as is</source>
      <translation>依原樣儲存</translation>
    </message>
    <message>
      <source>GIF</source>
      <translation>GIF</translation>
    </message>
    <message>
      <source>JPEG</source>
      <translation>JPEG</translation>
    </message>
    <message>
      <source>BMP</source>
      <translation>BMP</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>確定</translation>
    </message>
  </context>
  <context>
    <name>TScreenfrm</name>
    <message>
      <source>Glintor32 v1.0 BETA</source>
      <translation>Glintor32 v1.0 BETA － 繁體中文版（中文化：Glintor32 翻譯小組）</translation>
    </message>
    <message>
      <source>&amp;File</source>
      <translation>檔案(&amp;F)</translation>
    </message>
    <message>
      <source>File Options</source>
      <translation>檔案選項</translation>
    </message>
    <message>
      <source>&amp;Open...</source>
      <translation>開啟(&amp;O)...</translation>
    </message>
    <message>
      <source>Open an image</source>
      <translation>開啟影像</translation>
    </message>
    <message>
      <source>&amp;Save As...</source>
      <translation>另存新檔(&amp;S)...</translation>
    </message>
    <message>
      <source>Save current image</source>
      <translation>儲存目前的影像</translation>
    </message>
    <message>
      <source>Icon (*.ico)</source>
      <translation>圖示 (*.ico)</translation>
    </message>
    <message>
      <source>Bitmap (*.bmp)</source>
      <translation>點陣圖 (*.bmp)</translation>
    </message>
    <message>
      <source>GIF (*.gif)</source>
      <translation>GIF (*.gif)</translation>
    </message>
    <message>
      <source>JPEG (*.jpg)</source>
      <translation>JPEG (*.jpg)</translation>
    </message>
    <message>
      <source>Save Options...</source>
      <translation>儲存選項...</translation>
    </message>
    <message>
      <source>&amp;Print...</source>
      <translation>列印(&amp;P)...</translation>
    </message>
    <message>
      <source>Print image</source>
      <translation>列印影像</translation>
    </message>
    <message>
      <source>E&amp;xit</source>
      <translation>結束(&amp;X)</translation>
    </message>
    <message>
      <source>Exit program</source>
      <translation>結束程式</translation>
    </message>
    <message>
      <source>&amp;Edit</source>
      <translation>編輯(&amp;E)</translation>
    </message>
    <message>
      <source>Editing image options</source>
      <translation>影像編輯選項</translation>
    </message>
    <message>
      <source>&amp;Copy</source>
      <translation>複製(&amp;C)</translation>
    </message>
    <message>
      <source>Copy to clipboard</source>
      <translation>複製到剪貼簿</translation>
    </message>
    <message>
      <source>&amp;Paste to New</source>
      <translation>貼上為新影像(&amp;P)</translation>
    </message>
    <message>
      <source>Paste clipboard image to new</source>
      <translation>將剪貼簿中的影像貼上為新影像</translation>
    </message>
    <message>
      <source>Clea&amp;r Clipboard</source>
      <translation>清除剪貼簿(&amp;R)</translation>
    </message>
    <message>
      <source>Capture &amp;Image</source>
      <translation>擷取影像(&amp;I)</translation>
    </message>
    <message>
      <source>Capture image options</source>
      <translation>影像擷取選項</translation>
    </message>
    <message>
      <source>Grab &amp;Screen</source>
      <translation>擷取整個螢幕(&amp;S)</translation>
    </message>
    <message>
      <source>Capture the entire screen</source>
      <translation>擷取整個螢幕</translation>
    </message>
    <message>
      <source>Grab &amp;Rectangular Area</source>
      <translation>擷取矩形區域(&amp;R)</translation>
    </message>
    <message>
      <source>Capture a rectangular area</source>
      <translation>擷取矩形區域</translation>
    </message>
    <message>
      <source>Grab &amp;Window</source>
      <translation>擷取視窗(&amp;W)</translation>
    </message>
    <message>
      <source>Capture a specific visible window</source>
      <translation>擷取指定的可見視窗</translation>
    </message>
    <message>
      <source>&amp;Grab Active Window</source>
      <translation>擷取作用中視窗(&amp;G)</translation>
    </message>
    <message>
      <source>Capture the active window</source>
      <translation>擷取作用中視窗</translation>
    </message>
    <message>
      <source>Grab Ac&amp;tive Window Client</source>
      <translation>擷取作用中視窗工作區(&amp;T)</translation>
    </message>
    <message>
      <source>Capture the client area of active window</source>
      <translation>擷取作用中視窗的工作區</translation>
    </message>
    <message>
      <source>&amp;Custom Region...</source>
      <translation>自訂區域(&amp;C)...</translation>
    </message>
    <message>
      <source>Capture a defined pixel rectangle</source>
      <translation>擷取指定大小的像素矩形</translation>
    </message>
    <message>
      <source>Client &amp;Area</source>
      <translation>視窗工作區(&amp;A)</translation>
    </message>
    <message>
      <source>Capture just the client area of a window</source>
      <translation>只擷取視窗的工作區</translation>
    </message>
    <message>
      <source>&amp;Options</source>
      <translation>選項(&amp;O)</translation>
    </message>
    <message>
      <source>Tools and options</source>
      <translation>工具與選項</translation>
    </message>
    <message>
      <source>&amp;Create Animated GIF...</source>
      <translation>製作 GIF 動畫(&amp;C)...</translation>
    </message>
    <message>
      <source>Use images to create an animated GIF</source>
      <translation>用影像製作 GIF 動畫</translation>
    </message>
    <message>
      <source>Capture Images as</source>
      <translation>擷取影像的色彩</translation>
    </message>
    <message>
      <source>Color quality of images being captured</source>
      <translation>擷取影像的色彩品質</translation>
    </message>
    <message>
      <source>Monochrome</source>
      <translation>單色</translation>
    </message>
    <message>
      <source>16 colors (4-bit)</source>
      <translation>16 色（4 位元）</translation>
    </message>
    <message>
      <source>Create 4-bit, 16 color images</source>
      <translation>產生 4 位元 16 色影像</translation>
    </message>
    <message>
      <source>256 colors (8-bit)</source>
      <translation>256 色（8 位元）</translation>
    </message>
    <message>
      <source>Create 8-bit, 256 color images</source>
      <translation>產生 8 位元 256 色影像</translation>
    </message>
    <message>
      <source>Highest (best quality)</source>
      <translation>最高（最佳品質）</translation>
    </message>
    <message>
      <source>Use the best quality possible</source>
      <translation>盡可能使用最佳品質</translation>
    </message>
    <message>
      <source>&amp;Include Cursor in Images</source>
      <translation>在影像中包含游標(&amp;I)</translation>
    </message>
    <message>
      <source>Include cursor image in capture</source>
      <translation>擷取時包含游標圖案</translation>
    </message>
    <message>
      <source>&amp;Autosize Windows</source>
      <translation>自動調整視窗大小(&amp;A)</translation>
    </message>
    <message>
      <source>Resize windows to fit the images being created</source>
      <translation>調整視窗大小以符合新影像</translation>
    </message>
    <message>
      <source>Create Duplicate as...</source>
      <translation>建立複本為...</translation>
    </message>
    <message>
      <source>I&amp;nsert Cursor in image...</source>
      <translation>在影像中插入游標(&amp;N)...</translation>
    </message>
    <message>
      <source>Con&amp;figuration...</source>
      <translation>設定(&amp;F)...</translation>
    </message>
    <message>
      <source>Program configuration</source>
      <translation>程式設定</translation>
    </message>
    <message>
      <source>&amp;Window</source>
      <translation>視窗(&amp;W)</translation>
    </message>
    <message>
      <source>Window options</source>
      <translation>視窗選項</translation>
    </message>
    <message>
      <source>&amp;Cascade</source>
      <translation>重疊顯示(&amp;C)</translation>
    </message>
    <message>
      <source>Cascade all the windows</source>
      <translation>重疊顯示所有視窗</translation>
    </message>
    <message>
      <source>&amp;Tile</source>
      <translation>並排顯示(&amp;T)</translation>
    </message>
    <message>
      <source>Tile the windows</source>
      <translation>並排顯示所有視窗</translation>
    </message>
    <message>
      <source>&amp;Arrange Icons</source>
      <translation>排列圖示(&amp;A)</translation>
    </message>
    <message>
      <source>Arrange Icons</source>
      <translation>排列圖示</translation>
    </message>
    <message>
      <source>&amp;Minimize All</source>
      <translation>全部最小化(&amp;M)</translation>
    </message>
    <message>
      <source>C&amp;lose All</source>
      <translation>全部關閉(&amp;L)</translation>
    </message>
    <message>
      <source>Close all the windows</source>
      <translation>關閉所有視窗</translation>
    </message>
    <message>
      <source>&amp;Help</source>
      <translation>說明(&amp;H)</translation>
    </message>
    <message>
      <source>Help with this program</source>
      <translation>本程式的說明</translation>
    </message>
    <message>
      <source>&amp;Contents...</source>
      <translation>目錄(&amp;C)...</translation>
    </message>
    <message>
      <source>View help file</source>
      <translation>檢視說明檔</translation>
    </message>
    <message>
      <source>&amp;About...</source>
      <translation>關於(&amp;A)...</translation>
    </message>
    <message>
      <source>About this applicaiton</source>
      <translation>關於本程式</translation>
    </message>
    <message>
      <source>Open Image|Open an image file</source>
      <translation>開啟影像|開啟影像檔</translation>
    </message>
    <message>
      <source>Print current image|Print current image</source>
      <translation>列印目前的影像|列印目前的影像</translation>
    </message>
    <message>
      <source>Copy|Copy to the clipboard</source>
      <translation>複製|複製到剪貼簿</translation>
    </message>
    <message>
      <source>Paste|Paste from clipboard</source>
      <translation>貼上|從剪貼簿貼上</translation>
    </message>
    <message>
      <source>Grab Screen|Capture the entire screen to an image</source>
      <translation>擷取整個螢幕|將整個螢幕擷取成影像</translation>
    </message>
    <message>
      <source>Grab Rectangular Area|Select a rectangular area to capture</source>
      <translation>擷取矩形區域|選取要擷取的矩形區域</translation>
    </message>
    <message>
      <source>Grab Window|Capture specific visible window</source>
      <translation>擷取視窗|擷取指定的可見視窗</translation>
    </message>
    <message>
      <source>Grab Active Window|Capture an image of the active window.</source>
      <translation>擷取作用中視窗|擷取作用中視窗的影像。</translation>
    </message>
    <message>
      <source>Grab Active Window Client|Capture active window's client area.</source>
      <translation>擷取作用中視窗工作區|擷取作用中視窗的工作區。</translation>
    </message>
    <message>
      <source>Custom Region|Capture a user defined custom region</source>
      <translation>自訂區域|擷取使用者自訂的區域</translation>
    </message>
    <message>
      <source>Client Area|Capture client area of a selected window</source>
      <translation>視窗工作區|擷取所選視窗的工作區</translation>
    </message>
    <message>
      <source>About|About this program</source>
      <translation>關於|關於本程式</translation>
    </message>
    <message>
      <source>Confirmation</source>
      <translation>確認</translation>
    </message>
    <message>
      <source>If you have not saved, all your current images will be lost.  Are you sure you would like to close all the windows?</source>
      <translation>若尚未儲存，目前所有的影像都將遺失。確定要關閉所有視窗嗎？</translation>
    </message>
    <message>
      <source>If you have not saved, all your current images will be lost.  Are you sure you want to exit?</source>
      <translation>若尚未儲存，目前所有的影像都將遺失。確定要結束嗎？</translation>
    </message>
    <message>
      <source>Record Area to &amp;GIF...</source>
      <translation>錄製區域為 GIF(&amp;G)...</translation>
    </message>
    <message>
      <source>Record an area of the screen as an animated GIF</source>
      <translation>將螢幕的一個區域錄製成 GIF 動畫</translation>
    </message>
    <message>
      <source>Record Area to GIF|Record an area of the screen as an animated GIF</source>
      <translation>錄製區域為 GIF|將螢幕的一個區域錄製成 GIF 動畫</translation>
    </message>
  </context>
  <context>
    <name>TTransparentfrm</name>
    <message>
      <source>Right click to undo</source>
      <translation>按右鍵復原</translation>
    </message>
    <message>
      <source>Left click on color to be transparent, right click to undo|</source>
      <translation>按左鍵選擇要透明的色彩，按右鍵復原|</translation>
    </message>
  </context>
  <context>
    <name>capture::TCapturefrm</name>
    <message>
      <source>x - %1, y - %2</source>
      <translation>x - %1, y - %2</translation>
    </message>
    <message>
      <source> height - %1, width - %2</source>
      <translation> 高 - %1, 寬 - %2</translation>
    </message>
  </context>
  <context>
    <name>capture::TRecordfrm</name>
    <message>
      <source>Record Area to GIF</source>
      <translation>錄製區域為 GIF</translation>
    </message>
    <message>
      <source>Time:</source>
      <translation>時間：</translation>
    </message>
    <message>
      <source>Frames:</source>
      <translation>畫格數：</translation>
    </message>
    <message>
      <source>&amp;Rate:</source>
      <translation>速率(&amp;R)：</translation>
    </message>
    <message>
      <source> frames per second</source>
      <translation> 畫格/秒</translation>
    </message>
    <message>
      <source>Start</source>
      <translation>開始</translation>
    </message>
    <message>
      <source>Stop</source>
      <translation>停止</translation>
    </message>
  </context>
</TS>
