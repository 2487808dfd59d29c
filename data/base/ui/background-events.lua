function OnLoad()
end
