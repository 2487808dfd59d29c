-- ui/fw/exit-confirmation-events.lua

function OnLoad()
end

function OnClick(name)
    if name == "Yes" then
        VelqoShutdown ();
    else
        PopScreen ();
    end
end

function OnBackAction(source)
    PopScreen ();
end

-- The game hides the keyboard cursor until the first arrow key (HIDE_UI_SELECTOR_UNTIL_INPUT), and
-- a hidden cursor clicks nothing: Return then answers the selected "Yes" here. Once a cursor is on
-- "No", Return is that button's (the cursor clicks it); on "Yes" both roads end the game.
function OnKeyDown(key)
    if key == "RETURN" and not IsCursorOver ("No") then
        VelqoShutdown ();
    end
end
