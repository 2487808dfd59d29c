-- The stand-in's only action: the timeline goes on to its next event.

function OnLoad()
end

function OnClick(name)
    if name == "Continue" then
        EndTimelineEvent ();
    end
end
