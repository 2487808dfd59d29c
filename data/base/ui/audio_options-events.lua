-- ui/audio_options-events.lua: the sliders set the music and sound volumes as they move.

function OnLoad()
end

function OnEnter()
    SetProperty ("MusicVolume:slider.value", GetMusicVolume ());
    SetProperty ("SoundVolume:slider.value", GetSoundVolume ());
end

function OnClick(name)
    if name == "MusicVolume" then
        SetMusicVolume (GetProperty ("MusicVolume:slider.value"));
    elseif name == "SoundVolume" then
        SetSoundVolume (GetProperty ("SoundVolume:slider.value"));
    elseif name == "Back" then
        PopScreen ();
    end
end

function OnBackAction(source)
    PopScreen ();
end
