-- ui/fw/popup-ok-events.lua: the queue's messages become texts and buttons. Type "OK" shows one
-- button, "YES_NO" two, "YES_NO_CANCEL" three; any button closes the popup.

local buttons = 1;

local function ShowButtons()
    for i = 1, 3 do
        SetProperty ("/PopupOk/Button" .. i .. ":visible", i <= buttons);
    end
end

function OnLoad()
end

function OnEnter()
    ShowButtons ();
end

function OnScreenMessage(key, value)
    if key == "Title" then
        SetProperty ("/PopupOk/Title:textbox.text", value or "");
    elseif key == "Text" then
        SetProperty ("/PopupOk/Text:textbox.text", value or "");
    elseif key == "Button1Text" or key == "Button2Text" or key == "Button3Text" then
        SetProperty ("/PopupOk/Button" .. string.sub (key, 7, 7) .. ":button.text", value or "");
    elseif key == "Type" then
        if value == "YES_NO_CANCEL" then
            buttons = 3;
        elseif value == "YES_NO" then
            buttons = 2;
        else
            buttons = 1;
        end
        ShowButtons ();
    end
end

function OnClick(name)
    if name == "Button1" or name == "Button2" or name == "Button3" then
        PopScreen ();
    end
end
